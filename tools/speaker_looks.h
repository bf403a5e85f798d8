#pragma once
// What the camera showed of the speaker in a run's processed frames, for telling him apart
// in a saved picture from slide content lost under him.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ground_truth.h"
#include "speaker_share.h"
#include "video/video_source.h"

// The clip, opened to be read forwards every frameStep frames; null when it cannot be read.
std::unique_ptr<slidetrack::VideoSource> openForLooks(const std::string& video, int frameStep);

// The frames at indices (growing, counted as the run counts them), rectified by toScreen
// to size, each with the speaker's mask from the truth (empty where he is absent). Fewer
// than asked when the clip ends early or a frame cannot be decoded.
std::vector<SpeakerLook> speakerLooks(slidetrack::VideoSource& source,
                                      const std::vector<TruthFrame>& truth,
                                      const std::vector<int>& indices, const cv::Matx33d& toScreen,
                                      cv::Size size);
