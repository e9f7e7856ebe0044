#pragma once
// What the coverage of a round-capped stroke (CapsuleCoverage.cpp) shares with its AVX2 and
// AVX-512 kernels (CapsuleCoverage_avx2.cpp, ..._avx512.cpp): plain values only.

#include <cstdint>

namespace ramelo::raster::capsule {

// What a block needs of a stroke, in single precision relative to its start (as edge() has it).
struct BlockStroke {
    double ax, ay, ux, uy;
    float len, dx, dy, R;
    bool body;
};

// Rows y0 .. y1 of the block from column x0, sixteen pixels in one go: 8 columns (narrow, two
// rows at a time, 8 bytes a row) or 16 into cov, each covered as the rows cover it.
void blockAvx512(const BlockStroke& k, int x0, int y0, int y1, bool narrow, uint8_t* cov);
// The same eight pixels in one go: a row at a time, in one or two halves.
void blockAvx2(const BlockStroke& k, int x0, int y0, int y1, bool narrow, uint8_t* cov);

}  // namespace ramelo::raster::capsule
