// Rectified frames with the speaker's mask, read with the program's own video source so that
// frame indices mean what they mean to the run.

#include "speaker_looks.h"

#include <algorithm>
#include <exception>

#include <opencv2/imgproc.hpp>

#include "accuracy_metrics.h"

using namespace slidetrack;

std::unique_ptr<VideoSource> openForLooks(const std::string& video, int frameStep) {
  std::unique_ptr<VideoSource> source = videoSourceCreate();
  try {
    videoSourceOpen(*source, video);
    videoSourceSetStride(source.get(), std::max(1, frameStep));
  } catch (const std::exception&) {
    return nullptr;  // scored without the shown share
  }
  return source;
}

std::vector<SpeakerLook> speakerLooks(VideoSource& source, const std::vector<TruthFrame>& truth,
                                      const std::vector<int>& indices, const cv::Matx33d& toScreen,
                                      cv::Size size) {
  std::vector<SpeakerLook> looks;
  for (int t : indices) {
    const cv::Mat* bgra = nullptr;
    try {
      bgra = videoSourceGetFrame(&source, t);
    } catch (const std::exception&) {
      bgra = nullptr;
    }
    if (!bgra || bgra->empty()) break;
    SpeakerLook look;
    cv::Mat bgr;
    cv::cvtColor(*bgra, bgr, cv::COLOR_BGRA2BGR);
    cv::warpPerspective(bgr, look.frame, cv::Mat(toScreen), size, cv::INTER_LINEAR);
    look.mask = speakerMaskOnScreen(truth, {pictureAtIndex(t)}, toScreen, size);
    looks.push_back(look);
  }
  return looks;
}
