#include "slides/still_speaker.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace slidetrack {

namespace {

// A bar runs on beside the mask for this share of the screen's width at least, within this
// many grey levels; further than this from the background grey, as a bar's fill is.
constexpr int kRunOnShare = 20;
constexpr int kBarSpread = 12;
constexpr int kOffBackground = 20;
// Levels of blue against red (green against both, twice that) past which a pixel took another
// colour across the change; codec noise on a still shirt is a few.
constexpr int kRecoloured = 8;
// Share of a body's pixels that may have changed colour so: his blurred outline as the camera
// shakes. A tinted box the new slide brings changed over most of it.
constexpr double kRecolouredShare = 0.3;

// The grey a bar has that runs on from x over runOn pixels away from the mask (step -1:
// leftwards), or -1 when none does.
int barRunningOn(const unsigned char* grey, const unsigned char* mask, int cols, int x, int step,
                 int runOn, int commonGrey) {
  const int v = grey[x];
  if (std::abs(v - commonGrey) <= kOffBackground) return -1;
  for (int k = 0; k < runOn; ++k, x += step)
    if (x < 0 || x >= cols || mask[x] || std::abs(grey[x] - v) > kBarSpread) return -1;
  return v;
}

// 255 where the colour, its brightness apart, changed from before to now by more than
// kRecoloured levels, beyond a one-pixel shift.
void recoloured(const cv::Mat& now, const cv::Mat& before, cv::Mat& out) {
  out = cv::Mat::zeros(now.size(), CV_8UC1);
  if (before.size() != now.size() || before.type() != CV_8UC3) return;
  static const cv::Mat shift = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
  const auto chroma = [](const cv::Mat& bgr, cv::Mat& a, cv::Mat& b) {
    std::vector<cv::Mat> c;
    cv::split(bgr, c);
    cv::Mat blue, green, red;
    c[0].convertTo(blue, CV_16S);
    c[1].convertTo(green, CV_16S);
    c[2].convertTo(red, CV_16S);
    a = blue - red;
    b = 2 * green - blue - red;
  };
  cv::Mat a0, b0, a1, b1;
  chroma(before, a0, b0);
  chroma(now, a1, b1);
  for (int pass = 0; pass < 2; ++pass) {
    const cv::Mat& was = pass ? b0 : a0;
    const cv::Mat& is = pass ? b1 : a1;
    // The second weighs green twice against blue and red.
    const int t = pass ? 2 * kRecoloured : kRecoloured;
    cv::Mat lo, hi, below, above;
    cv::erode(was, lo, shift);
    cv::dilate(was, hi, shift);
    cv::compare(is, lo - t, below, cv::CMP_LT);
    cv::compare(is, hi + t, above, cv::CMP_GT);
    out |= below | above;
  }
}

// Each label's pixels (1..) and how many of them are set in mask.
void countIn(const cv::Mat& labels, const cv::Mat& mask, std::vector<int>& area,
             std::vector<int>& in) {
  std::fill(area.begin(), area.end(), 0);
  std::fill(in.begin(), in.end(), 0);
  for (int y = 0; y < labels.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    const unsigned char* m = mask.ptr<unsigned char>(y);
    for (int x = 0; x < labels.cols; ++x) ++area[size_t(l[x])], in[size_t(l[x])] += m[x] != 0;
  }
}

// Clears standing for regions that mostly changed colour (tinted), unless one joins a region
// that kept its colour: the rest of him, moved a little over slide of his shirt's grey.
void keepUntinted(const cv::Mat& labels, const cv::Mat& tinted,
                  std::vector<unsigned char>& standing) {
  const size_t n = standing.size();
  std::vector<int> area(n), changed(n);
  countIn(labels, tinted, area, changed);
  std::vector<unsigned char> tint(n, 0);
  for (size_t k = 1; k < n; ++k) tint[k] = standing[k] && changed[k] > kRecolouredShare * area[k];
  cv::Mat kept(labels.size(), CV_8UC1);
  for (int y = 0; y < labels.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    unsigned char* m = kept.ptr<unsigned char>(y);
    for (int x = 0; x < labels.cols; ++x)
      m[x] = standing[size_t(l[x])] && !tint[size_t(l[x])] ? 255 : 0;
  }
  static const cv::Mat joins = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7));
  cv::dilate(kept, kept, joins);
  std::vector<int> near(n);
  countIn(labels, kept, area, near);
  for (size_t k = 1; k < n; ++k)
    if (tint[k] && !near[k]) standing[k] = 0;
}

}  // namespace

void trimBarsRunningOn(const cv::Mat& grey, int commonGrey, cv::Mat& mask) {
  const int runOn = std::max(4, grey.cols / kRunOnShare);
  for (int y = 0; y < grey.rows; ++y) {
    const unsigned char* g = grey.ptr<unsigned char>(y);
    unsigned char* m = mask.ptr<unsigned char>(y);
    for (int x = 0; x < grey.cols;) {
      if (!m[x]) {
        ++x;
        continue;
      }
      const int a = x;
      while (x < grey.cols && m[x]) ++x;
      const int b = x;
      const int left = a > 0 ? barRunningOn(g, m, grey.cols, a - 1, -1, runOn, commonGrey) : -1;
      const int right = b < grey.cols ? barRunningOn(g, m, grey.cols, b, 1, runOn, commonGrey) : -1;
      for (int k = a; left >= 0 && k < b && std::abs(g[k] - left) <= kBarSpread; ++k) m[k] = 0;
      for (int k = b - 1; right >= 0 && k >= a && m[k] && std::abs(g[k] - right) <= kBarSpread; --k)
        m[k] = 0;
    }
  }
}

void standingThrough(const ScreenLook& now, const ScreenLook& before, int background,
                     int commonGrey, const cv::Mat& differs, const cv::Mat& covered, bool upperGrey,
                     cv::Mat& body) {
  // The new slide's own shapes differ from the old one's; he does not, so he touches what
  // stayed, as everything unchanged does.
  cv::Mat same;
  cv::bitwise_not(differs, same);
  speakerInLook(now, background, commonGrey, same, covered, body, upperGrey);
  body.setTo(0, differs);
  // The title bar behind his head, or a box's header beside him, is the slide's, not his.
  trimBarsRunningOn(now.grey, commonGrey, body);
  // He stands in front of the screen, so he reaches its lower edge: the slide's bars that stay
  // from one slide to the next, along its top or sides, do not.
  cv::Mat labels;
  const int n = cv::connectedComponents(body, labels, 8, CV_32S);
  std::vector<unsigned char> standing(size_t(n), 0);
  const int* bottom = labels.ptr<int>(labels.rows - 1);
  for (int x = 0; x < labels.cols; ++x) standing[size_t(bottom[x])] = bottom[x] > 0;
  // Nor did he change colour: a tinted box the new slide brings, near the old slide's grey,
  // passes for unchanged in grey alone.
  cv::Mat tinted;
  recoloured(now.colour, before.colour, tinted);
  keepUntinted(labels, tinted, standing);
  for (int y = 0; y < labels.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    unsigned char* b = body.ptr<unsigned char>(y);
    for (int x = 0; x < labels.cols; ++x) b[x] = standing[size_t(l[x])] ? 255 : 0;
  }
}

}  // namespace slidetrack
