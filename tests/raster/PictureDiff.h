#pragma once
// Comparing pictures in tests: on a difference the actual, the expected and a difference
// picture (changed pixels red on grey) are written as PNGs for a look, to
// $RAMELO_TEST_OUTPUT (or the system's temporary folder), and the failure names them.

#include <QImage>
#include <string>

namespace ramelo::test {

// Empty when the pictures are equal pixel for pixel; otherwise where they differ and where the
// three pictures were written.
std::string pictureDifference(const QImage& actual, const QImage& expected,
                              const std::string& name);

// Writes the three pictures of a comparison that failed by some other measure (a tolerance);
// returns where, for the failure message.
std::string savePictures(const QImage& actual, const QImage& expected, const std::string& name);

}  // namespace ramelo::test
