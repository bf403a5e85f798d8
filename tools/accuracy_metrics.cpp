// Change detection, slide matching and corner accuracy of one run.

#include "accuracy_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <tuple>

#include "results/results_xml.h"

using namespace slidetrack;

namespace fs = std::filesystem;

namespace {

// Averages each of the four corners over all frames, with `which` choosing the area or frame quad;
// dividing by max(1, size) leaves an all-zero quad on empty truth rather than dividing by zero.
// Corner 0 at (10,20) and (12,22) averages to (11,21).
Quad meanQuad(const std::vector<TruthFrame>& truth, Quad TruthFrame::*which) {
  Quad mean{};
  for (const TruthFrame& f : truth)
    for (int i = 0; i < 4; ++i) mean[i] += (f.*which)[i];
  for (cv::Point2f& p : mean) p *= 1.f / float(std::max<size_t>(1, truth.size()));
  return mean;
}

// A zero denominator scores 1.0, so a run with no reports has precision 1 and a lecture with no
// changes has recall 1.
double ratio(int num, int den) { return den > 0 ? double(num) / den : 1.0; }

}  // namespace

// Indices are truth rows, that is, picture numbers. Slides 3,3,5,5 give {2}. A slide of -1 is
// compared like any other, so moving between a slide and none counts as a change.
std::vector<int> trueChangePictures(const std::vector<TruthFrame>& truth) {
  std::vector<int> changes;
  for (size_t i = 1; i < truth.size(); ++i)
    if (truth[i].slide != truth[i - 1].slide) changes.push_back(int(i));
  return changes;
}

// Starts at the second record because the first record's start is not a change. Record starts are
// frame indices, so a start of 50 becomes picture 49.
std::vector<int> reportedChangePictures(const SlideList& results) {
  std::vector<int> changes;
  for (size_t i = 1; i < results.slides.size(); ++i)
    changes.push_back(pictureAtIndex(results.slides[i].start));
  return changes;
}

// Gathers every pair within tolerance and accepts them closest first, skipping any pair whose true
// or reported side is already taken. With true {10.0}, reported {9.0, 10.5} and tolerance 2, the
// pairs are (0.5,0,1) and (1.0,0,0). Only (0,1) is kept, and reported 0 stays unpaired. The cost
// grows with the product of the two sizes.
std::vector<std::pair<size_t, size_t>> pairChanges(const std::vector<double>& trueTimes,
                                                   const std::vector<double>& reportedTimes,
                                                   double tolerance) {
  std::vector<std::tuple<double, size_t, size_t>> pairs;
  for (size_t t = 0; t < trueTimes.size(); ++t)
    for (size_t r = 0; r < reportedTimes.size(); ++r) {
      const double d = std::fabs(trueTimes[t] - reportedTimes[r]);
      if (d <= tolerance) pairs.emplace_back(d, t, r);
    }
  // Tuples sort by distance, then true index, then reported index, so ties are always settled the
  // same way.
  std::sort(pairs.begin(), pairs.end());
  std::vector<bool> trueUsed(trueTimes.size()), reportedUsed(reportedTimes.size());
  std::vector<std::pair<size_t, size_t>> out;
  for (const auto& [d, t, r] : pairs) {
    if (trueUsed[t] || reportedUsed[r]) continue;
    trueUsed[t] = reportedUsed[r] = true;
    out.emplace_back(t, r);
  }
  return out;
}

// Example: 3 matched of 4 reported and 6 true gives precision 0.75, recall 0.5 and f1 =
// 2·0.375/1.25 = 0.6.
ChangeScore scoreChanges(const std::vector<double>& trueTimes,
                         const std::vector<double>& reportedTimes, double tolerance) {
  ChangeScore s;
  s.matched = int(pairChanges(trueTimes, reportedTimes, tolerance).size());
  s.truth = int(trueTimes.size());
  s.reported = int(reportedTimes.size());
  s.precision = ratio(s.matched, s.reported);
  s.recall = ratio(s.matched, s.truth);
  // The guard keeps f1 at 0 instead of computing 0/0 when both precision and recall are zero.
  s.f1 = s.precision + s.recall > 0 ? 2 * s.precision * s.recall / (s.precision + s.recall) : 0;
  return s;
}

MatchScore scoreMatches(const SlideList& results, const std::map<int, int>& idToSlide,
                        const std::vector<TruthFrame>& truth, int frameStep) {
  MatchScore s;
  const int count = int(truth.size());
  size_t record = 0;  // records are in start order; walk them along with the frames
  // t is a processed frame index. A frameStep below 1 is treated as 1, so the loop always
  // advances.
  for (int t = 0; t < count; t += std::max(1, frameStep)) {
    const int shown = truth[pictureAtIndex(t)].slide;
    // Frames with no slide, or with a slide missing from the originals, are not counted here;
    // scoreUnknown takes the latter.
    if (shown < 0 || !truth[pictureAtIndex(t)].inOriginals) continue;
    ++s.frames;
    while (record + 1 < results.slides.size() && results.slides[record + 1].start <= t) ++record;
    // A frame before the first record's start, or a run with no records, still counts in frames
    // but never as correct.
    if (record >= results.slides.size() || results.slides[record].start > t) continue;
    const SlideRecord* match = results.slides[record].match;
    if (!match) continue;
    const auto slide = idToSlide.find(match->id);
    // A match id missing from idToSlide counts as wrong, just like a match to a different slide.
    if (slide != idToSlide.end() && slide->second == shown) ++s.correct;
  }
  s.accuracy = ratio(s.correct, s.frames);
  return s;
}

// Uses the same fps and tolerance as scoreChanges, so it sees the same pairs.
LatenessScore scoreLateness(const std::vector<TruthFrame>& truth, const SlideList& results,
                            int frameStep, double fps, double tolerance) {
  const int step = std::max(1, frameStep);
  const std::vector<int> truePictures = trueChangePictures(truth);
  const std::vector<int> reportedPictures = reportedChangePictures(results);
  std::vector<double> trueTimes, reportedTimes;
  for (int p : truePictures) trueTimes.push_back(p / fps);
  for (int p : reportedPictures) reportedTimes.push_back(p / fps);
  LatenessScore s;
  s.changes = int(truePictures.size());
  for (const auto& [t, r] : pairChanges(trueTimes, reportedTimes, tolerance)) {
    // The first processed index whose picture shows the new slide.
    int first = 0;
    while (pictureAtIndex(first) < truePictures[t]) first += step;
    // r indexes reportedChangePictures, which skips record 0, so the reported record is r + 1.
    const int reportedIndex = results.slides[r + 1].start;
    // Lateness is counted in processed frames. With step 5, first = 100 and a start of 107,
    // floor(7/5) = 1, which is on time. A negative value (reported before the new slide's first
    // processed frame) is not on time and never raises max, which starts at 0.
    const int late = int(std::floor(double(reportedIndex - first) / step));
    if (late >= 0 && late <= 1) ++s.onTime;
    s.max = std::max(s.max, late);
  }
  // The share is over all true changes, so unpaired ones lower it. No true changes gives 1.
  s.share = ratio(s.onTime, s.changes);
  return s;
}

// Mirrors scoreMatches, but for frames whose slide is absent from the originals. Such a frame
// counts as rejected when no record covers it or its record has no match.
UnknownScore scoreUnknown(const SlideList& results, const std::vector<TruthFrame>& truth,
                          int frameStep) {
  UnknownScore s;
  size_t record = 0;
  for (int t = 0; t < int(truth.size()); t += std::max(1, frameStep)) {
    const TruthFrame& f = truth[pictureAtIndex(t)];
    if (f.slide < 0 || f.inOriginals) continue;
    ++s.frames;
    while (record + 1 < results.slides.size() && results.slides[record + 1].start <= t) ++record;
    const bool inRecord = record < results.slides.size() && results.slides[record].start <= t;
    if (!inRecord || !results.slides[record].match) ++s.rejected;
  }
  s.share = ratio(s.rejected, s.frames);
  return s;
}

// Returns the default (found false, all zeros) without corners or truth. Corner i of found is
// compared with corner i of each averaged quad, so both must use the same corner order.
// Nearer-corner distances of 1, 2, 3 and 2 give a mean of 2 and a max of 3.
CornerScore scoreCorners(const std::optional<Quad>& found, const std::vector<TruthFrame>& truth) {
  CornerScore s;
  if (!found || truth.empty()) return s;
  s.found = true;
  const Quad area = meanQuad(truth, &TruthFrame::area);
  const Quad frame = meanQuad(truth, &TruthFrame::frame);
  for (int i = 0; i < 4; ++i) {
    const double d = std::min(cv::norm((*found)[i] - area[i]), cv::norm((*found)[i] - frame[i]));
    s.mean += d / 4;
    s.max = std::max(s.max, d);
    const double own = cv::norm((*found)[i] - area[i]);
    s.areaMean += own / 4;
    s.areaMax = std::max(s.areaMax, own);
  }
  return s;
}

// Stops at the first input that fails: truth, originals, results, then frame rate. The two loaders
// receive error themselves, and an empty result from either ends the run.
bool evaluateRun(const RunFiles& files, Evaluation* out, std::string* error) {
  const std::vector<TruthFrame> truth = loadTruthCsv(files.truthCsv, error);
  if (truth.empty()) return false;
  const std::map<int, int> idToSlide = loadOriginalSlideIndices(files.originalsXml, error);
  if (idToSlide.empty()) return false;
  const std::unique_ptr<SlideList> results = slidesLoadFromXml(nullptr, files.resultsXml.c_str());
  if (!results) {
    *error = "cannot read results " + files.resultsXml;
    return false;
  }
  if (!(files.fps > 0)) {
    *error = "no frame rate";
    return false;
  }
  // Change times are in seconds: picture 250 at 25 fps is 10 s.
  std::vector<double> trueTimes, reportedTimes;
  for (int p : trueChangePictures(truth)) trueTimes.push_back(p / files.fps);
  for (int p : reportedChangePictures(*results)) reportedTimes.push_back(p / files.fps);
  out->changes = scoreChanges(trueTimes, reportedTimes, files.tolerance);
  const int step = loadFrameStep(files.configXml);
  out->lateness = scoreLateness(truth, *results, step, files.fps, files.tolerance);
  out->matches = scoreMatches(*results, idToSlide, truth, step);
  out->unknown = scoreUnknown(*results, truth, step);
  const std::optional<Quad> corners = loadBoardPoints(files.configXml);
  // The lecture has no screen when every truth frame shows no slide. Corners are then scored only
  // by whether any were stored, through CornerScore's first member, found.
  out->noScreen =
      std::all_of(truth.begin(), truth.end(), [](const TruthFrame& f) { return f.slide < 0; });
  out->corners = out->noScreen ? CornerScore{corners.has_value()} : scoreCorners(corners, truth);
  out->speaker = SpeakerShareScore();
  // Speaker share needs stored corners and a screen; otherwise it stays the default with zero
  // pictures.
  if (corners && !out->noScreen) {
    // A bare filename has an empty parent, which is replaced by "." so that joins resolve against
    // the current directory.
    const std::string lectureDir = fs::path(files.truthCsv).parent_path().string();
    const std::string runDir = fs::path(files.resultsXml).parent_path().string();
    out->speaker = scoreSpeakerShare(*results, truth, lectureDir.empty() ? "." : lectureDir,
                                     runDir.empty() ? "." : runDir, *corners,
                                     loadPresentSize(files.configXml), step, files.video);
  }
  return true;
}

std::string formatEvaluation(const std::string& name, const Evaluation& e) {
  char line[512];
  const ChangeScore& c = e.changes;
  const MatchScore& m = e.matches;
  std::snprintf(line, sizeof line,
                "scenario=%s changes_true=%d changes_found=%d changes_paired=%d precision=%.3f "
                "recall=%.3f f1=%.3f phantoms=%d late=%.3f late_max=%d frames=%d "
                "frames_matched=%d match_accuracy=%.3f ",
                name.c_str(), c.truth, c.reported, c.matched, c.precision, c.recall, c.f1,
                c.phantoms(), e.lateness.share, e.lateness.max, m.frames, m.correct, m.accuracy);
  std::string text = line;
  // Zero unknown frames prints n/a, because ratio would otherwise report a share of 1.
  if (e.unknown.frames > 0) {
    std::snprintf(line, sizeof line, "unknown_frames=%d unknown_rejected=%.3f ", e.unknown.frames,
                  e.unknown.share);
    text += line;
  } else {
    text += "unknown_frames=0 unknown_rejected=n/a ";
  }
  if (e.speaker.pictures > 0) {
    std::snprintf(line, sizeof line,
                  "speaker_pictures=%d speaker_share_mean=%.4f speaker_share_max=%.4f "
                  "speaker_share_seen_max=%.4f picture_damage_mean=%.4f picture_damage_max=%.4f ",
                  e.speaker.pictures, e.speaker.mean, e.speaker.max, e.speaker.seenMax,
                  e.speaker.damageMean, e.speaker.damageMax);
    text += line;
    // A negative shownMax marks a clip that could not give every frame asked for, so the shown
    // figure is n/a.
    if (e.speaker.shownMax >= 0) {
      std::snprintf(line, sizeof line, "speaker_shown_max=%.4f ", e.speaker.shownMax);
      text += line;
    } else {
      text += "speaker_shown_max=n/a ";
    }
  } else {
    text +=
        "speaker_pictures=0 speaker_share_mean=n/a speaker_share_max=n/a "
        "speaker_share_seen_max=n/a "
        "picture_damage_mean=n/a picture_damage_max=n/a speaker_shown_max=n/a ";
  }
  // Without a screen, the run is right only if it stored no corners. With corners, corner_mean and
  // corner_max take the area-only distances, and the near fields take the nearer of area and
  // frame.
  if (e.noScreen) {
    text += std::string("no_screen_correct=") + (e.corners.found ? "0" : "1") +
            " corner_mean=n/a corner_max=n/a corner_near_mean=n/a corner_near_max=n/a";
  } else if (e.corners.found) {
    std::snprintf(line, sizeof line,
                  "corner_mean=%.2f corner_max=%.2f corner_near_mean=%.2f corner_near_max=%.2f",
                  e.corners.areaMean, e.corners.areaMax, e.corners.mean, e.corners.max);
    text += line;
  } else {
    text += "corner_mean=n/a corner_max=n/a corner_near_mean=n/a corner_near_max=n/a";
  }
  return text;
}
