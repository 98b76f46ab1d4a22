// The undo history: step limit, memory cap, undo order and the typed records.
#include <gtest/gtest.h>

#include <QImage>

#include "app/CUndoStack.h"

namespace {

// Each image step is one solid colour, so reading the red channel of any pixel after an undo shows
// which push was restored.
QImage Filled(int w, int h, QRgb colour) {
  QImage q(w, h, QImage::Format_RGB32);
  q.fill(colour);
  return q;
}

// The live objects Init points the history at; undoing writes saved contours, arcs, points and
// images back into these members.
struct Targets {
  std::list<CVecCont> contours;
  std::vector<CVecArc> arcs;
  std::vector<CVecPoint> points;
  QImage image;
};

// The point count doubles as a tag: GetSize after an undo tells which saved contour came back.
CVecCont ContourOf(int points) {
  CVecCont c;
  for (int i = 0; i < points; ++i) {
    c.Add(C2DPoint{static_cast<double>(i), 1.0});
  }
  return c;
}

}  // namespace

TEST(CUndoStack, KeepsAtMostTwentySteps) {
  Targets t;
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  // Twenty-one pushes with red 0 to 20, each its own step, so the first one is trimmed when the
  // twenty-first arrives.
  for (int i = 0; i < 21; ++i) {
    history.PushImage(Filled(2, 2, qRgb(i, 0, 0)), false);
  }
  EXPECT_EQ(history.GetStepCount(), 20);
  EXPECT_EQ(history.GetRecordCount(), 20);
  // The oldest left is the second push.
  int left = 1;
  // Undo answers how many records remain, so this loop stops once the last step is undone.
  while (left > 0) {
    left = history.Undo();
  }
  EXPECT_EQ(qRed(t.image.pixel(0, 0)), 1);
  EXPECT_EQ(history.GetStepCount(), 0);
  // Undone steps give back their bytes, so the total returns to zero.
  EXPECT_EQ(history.GetByteTotal(), 0u);
}

TEST(CUndoStack, SmallCapEvictsButKeepsOneStep) {
  Targets t;
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  const QImage big = Filled(100, 100, qRgb(1, 2, 3));
  // A cap of one and a half images holds one step of big but not two, so the second push evicts
  // the first.
  history.SetByteCap(big.sizeInBytes() + big.sizeInBytes() / 2);
  history.PushImage(big, false);
  EXPECT_EQ(history.GetStepCount(), 1);
  history.PushImage(big, false);
  EXPECT_EQ(history.GetStepCount(), 1);
  EXPECT_EQ(history.GetRecordCount(), 1);
  history.SetByteCap(10);  // a single step is never evicted for its size
  history.PushImage(Filled(10, 10, 0), false);
  EXPECT_EQ(history.GetStepCount(), 1);
  EXPECT_EQ(history.GetRecordCount(), 1);
}

TEST(CUndoStack, CapComesFromPhysicalMemory) {
  Targets t;
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  // No SetByteCap call here: Init alone must leave a nonzero cap.
  EXPECT_GT(history.GetByteCap(), 0u);
}

TEST(CUndoStack, UndoRestoresTheImage) {
  Targets t;
  t.image = Filled(3, 3, qRgb(10, 10, 10));
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  history.PushImage(t.image, false);
  t.image.fill(qRgb(200, 0, 0));
  // The single step is undone, copying the saved grey image over the red fill, and no records are
  // left.
  EXPECT_EQ(history.Undo(), 0);
  EXPECT_EQ(t.image.pixel(1, 1), qRgb(10, 10, 10));
  EXPECT_EQ(history.Undo(), 0);  // empty: nothing changes
  EXPECT_EQ(t.image.pixel(1, 1), qRgb(10, 10, 10));
}

TEST(CUndoStack, OneStepOfFourRecordsUndoesNewestFirst) {
  Targets t;
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  // The first three pushes pass true and the fourth false, so all four form one step; the red 9
  // push after it is a step of its own.
  for (int i = 0; i < 4; ++i) {
    history.PushImage(Filled(1, 1, qRgb(i, 0, 0)), i < 3);
  }
  history.PushImage(Filled(1, 1, qRgb(9, 0, 0)), false);
  EXPECT_EQ(history.GetStepCount(), 2);
  // The top step holds one record; undoing it restores red 9 and leaves the four records of the
  // first step.
  EXPECT_EQ(history.Undo(), 4);
  EXPECT_EQ(qRed(t.image.pixel(0, 0)), 9);
  // The four records are undone newest first, so the last image applied is the red 0 one.
  EXPECT_EQ(history.Undo(), 0);
  EXPECT_EQ(qRed(t.image.pixel(0, 0)), 0);
  EXPECT_EQ(history.GetStepCount(), 0);
}

TEST(CUndoStack, ByteTotalFollowsPushAndUndo) {
  Targets t;
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  const QImage q = Filled(20, 10, 0);
  history.PushImage(q, false);
  const uint64_t one = history.GetByteTotal();
  // The total may count more than the pixel bytes, hence the lower bound; pushing the same image
  // again must then cost exactly the same.
  EXPECT_GE(one, static_cast<uint64_t>(q.sizeInBytes()));
  history.Undo();
  EXPECT_EQ(history.GetByteTotal(), 0u);
  history.PushImage(q, false);
  EXPECT_EQ(history.GetByteTotal(), one);
}

TEST(CUndoStack, ContourArcAndPointRecords) {
  Targets t;
  t.contours.push_back(ContourOf(3));
  t.arcs.push_back(CVecArc(C2DPoint{1, 1}, 2.0, 0.0, 1.0, false));
  t.points.push_back(CVecPoint(5, 5));
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, &t.points, &t.image);
  // A record whose position is end() has no place in the list: undoing it appends the saved
  // two-point contour.
  history.PushContour(ContourOf(2), t.contours.end(), true);
  // The saved three-point copy of the front contour goes back to its place once the edits below
  // are undone.
  history.PushContour(t.contours.front(), t.contours.begin(), true);
  history.PushArc(t.arcs[0], 0, true);
  history.PushPoint(t.points[0], 0, true);
  // Index -1 names no existing point; undoing this record appends the saved point, which becomes
  // the second entry.
  history.PushPoint(CVecPoint(7, 7), -1, false);
  // These edits come after all pushes, so the single undo must revert every one of them.
  t.contours.front() = ContourOf(9);
  t.arcs[0].radius = 50;
  t.points[0].x = 99;
  EXPECT_EQ(history.Undo(), 0);
  ASSERT_EQ(t.contours.size(), 2u);
  EXPECT_EQ(t.contours.front().GetSize(), 3);
  EXPECT_EQ(t.contours.back().GetSize(), 2);  // re-appended at the end
  EXPECT_EQ(t.arcs[0].radius, 2.0);
  ASSERT_EQ(t.points.size(), 2u);
  EXPECT_EQ(t.points[0].x, 5.0);
  EXPECT_EQ(t.points[1].x, 7.0);
}

TEST(CUndoStack, SnapshotMarkerRestoresByCount) {
  Targets t;
  t.contours.push_back(ContourOf(2));
  t.contours.push_back(ContourOf(0));
  t.arcs.push_back(CVecArc(C2DPoint{0, 0}, 1.0, 0.0, 1.0, false));
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, &t.points, &t.image);
  // The marker keeps the counts 2 contours, 1 arc and 0 points; the empty second contour stores no
  // record.
  history.PushSnapshot(static_cast<int>(t.contours.size()), 1, 0, true);
  EXPECT_EQ(history.GetRecordCount(), 3);  // one non-empty contour, one arc, the marker
  t.contours.front() = ContourOf(7);
  t.contours.push_back(ContourOf(4));
  t.contours.push_back(ContourOf(5));
  t.arcs.push_back(CVecArc(C2DPoint{0, 0}, 3.0, 0.0, 1.0, false));
  t.points.push_back(CVecPoint(1, 1));
  // Undo trims each list back to its kept count and restores the stored contents: the two added
  // contours, the extra arc and the point go, and the front contour has two points again.
  EXPECT_EQ(history.Undo(), 0);
  ASSERT_EQ(t.contours.size(), 2u);
  EXPECT_EQ(t.contours.front().GetSize(), 2);
  EXPECT_EQ(t.arcs.size(), 1u);
  EXPECT_TRUE(t.points.empty());
}

TEST(CUndoStack, RasterRecordsNeedATarget) {
  Targets t;
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  // Pixel index 42 at (1, 1) is what a restore must bring back.
  CxRaster saved(4, 4, 8);
  saved.SetPixelIndex(1, 1, 42);
  history.PushRaster(saved, false);
  EXPECT_GE(history.GetByteTotal(), static_cast<uint64_t>(saved.GetDibSize()));
  EXPECT_EQ(history.Undo(), 0);  // no target: dropped
  CxRaster target;
  // With a target set, the same kind of record restores the saved raster into it.
  history.SetRasterTarget(&target);
  history.PushRaster(saved, false);
  history.Undo();
  ASSERT_TRUE(target.IsValid());
  EXPECT_EQ(target.GetPixelIndex(1, 1), 42);
}

TEST(CUndoStack, InitEmptiesTheHistory) {
  Targets t;
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  history.PushImage(Filled(2, 2, 0), false);
  // A second Init on the same targets drops the pushed step and resets every counter.
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  EXPECT_EQ(history.GetRecordCount(), 0);
  EXPECT_EQ(history.GetStepCount(), 0);
  EXPECT_EQ(history.GetByteTotal(), 0u);
}

TEST(CUndoStack, ByteAccountingPassesFourGigabytes) {
  // Twenty steps of a 268 MB scan hold 5.4 GB; the copies share one pixel block, so the
  // test itself needs only one. A 32-bit total would wrap and let the cap evict wrongly.
  Targets t;
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  const QImage scan(8192, 8192, QImage::Format_RGB32);
  ASSERT_FALSE(scan.isNull());
  // With no byte limit, only the 20-step limit trims the 25 pushes.
  history.SetByteCap(UINT64_MAX);
  history.PushImage(scan, false);
  const uint64_t cost = history.GetByteTotal();
  for (int i = 1; i < 25; ++i) {
    history.PushImage(scan, false);
  }
  EXPECT_EQ(history.GetStepCount(), 20);
  // Twenty equal costs must add exactly, with no wrap past 2^32.
  EXPECT_EQ(history.GetByteTotal(), 20 * cost);
  EXPECT_GT(history.GetByteTotal(), uint64_t{1} << 32);
  while (history.Undo() > 0) {
  }
  EXPECT_EQ(history.GetByteTotal(), 0u);
  // A cap above 4 GB keeps as many steps as fit under it.
  history.SetByteCap(17 * cost);
  for (int i = 0; i < 20; ++i) {
    history.PushImage(scan, false);
  }
  // An eighteenth step would bring the total to 18 x cost, over the cap, so each push after the
  // seventeenth evicts the oldest step.
  EXPECT_EQ(history.GetStepCount(), 17);
  EXPECT_EQ(history.GetByteTotal(), 17 * cost);
  while (history.Undo() > 0) {
  }
  EXPECT_EQ(history.GetByteTotal(), 0u);
  EXPECT_EQ(history.GetStepCount(), 0);
}

TEST(CUndoStack, MoveTakesEverythingAndLeavesTheSourceEmpty) {
  Targets t;
  t.image = Filled(2, 2, qRgb(5, 0, 0));
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  history.PushImage(t.image, false);
  history.PushImage(Filled(2, 2, qRgb(6, 0, 0)), false);
  const uint64_t bytes = history.GetByteTotal();
  // Move construction hands over records, steps and bytes, and the source then answers as an empty
  // history.
  CUndoStack kept(std::move(history));
  EXPECT_EQ(history.GetRecordCount(), 0);
  EXPECT_EQ(history.GetStepCount(), 0);
  EXPECT_EQ(history.GetByteTotal(), 0u);
  EXPECT_EQ(history.Undo(), 0);
  EXPECT_EQ(kept.GetStepCount(), 2);
  EXPECT_EQ(kept.GetByteTotal(), bytes);
  // After moving back, the two steps undo newest first: 1 record left and red 6, then 0 and red 5.
  history = std::move(kept);
  EXPECT_EQ(kept.GetRecordCount(), 0);
  EXPECT_EQ(history.Undo(), 1);
  EXPECT_EQ(qRed(t.image.pixel(0, 0)), 6);
  EXPECT_EQ(history.Undo(), 0);
  EXPECT_EQ(qRed(t.image.pixel(0, 0)), 5);
}

// The state number tells the images apart, also once the oldest steps are trimmed: the
// image undo reaches at the bottom is then not the one the history began with.
TEST(CUndoStack, StateNumbersTellTheImagesApart) {
  Targets t;
  CUndoStack history;
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  // An empty history reports -1; each push takes the next number and Undo goes back to the number
  // below.
  EXPECT_EQ(history.GetStateNumber(), -1);
  history.PushImage(Filled(2, 2, qRgb(0, 0, 0)), false);
  EXPECT_EQ(history.GetStateNumber(), 0);
  history.Undo();
  EXPECT_EQ(history.GetStateNumber(), -1);
  // A new step after an undo is a new image: numbers are not used again.
  history.PushImage(Filled(2, 2, qRgb(0, 0, 0)), false);
  EXPECT_EQ(history.GetStateNumber(), 1);

  for (int i = 0; i < 22; ++i) {
    history.PushImage(Filled(2, 2, qRgb(i, 0, 0)), false);
  }
  // The 22 pushes take numbers 2 to 23; 23 steps exceed the limit of 20, so the three oldest are
  // trimmed.
  EXPECT_EQ(history.GetStateNumber(), 23);
  while (history.Undo() > 0) {
  }
  // Steps 1, 2 and 3 were trimmed: the bottom is the image after step 3.
  EXPECT_EQ(history.GetStateNumber(), 3);
  history.Clear();
  EXPECT_EQ(history.GetStateNumber(), -1);

  CUndoStack moved;
  history.Init(&t.contours, &t.arcs, nullptr, &t.image);
  // After Init the numbers start at 0 again: 21 pushes number 0 to 20 and trim step 0, so the
  // bottom reached by undo is state 0.
  for (int i = 0; i < 21; ++i) {
    history.PushImage(Filled(2, 2, qRgb(i, 0, 0)), false);
  }
  while (history.Undo() > 0) {
  }
  // The move carries the state number over and leaves the source at -1.
  moved = std::move(history);
  EXPECT_EQ(moved.GetStateNumber(), 0);
  EXPECT_EQ(history.GetStateNumber(), -1);
}
