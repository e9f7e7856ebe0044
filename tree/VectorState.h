#pragma once
// The processor's vector state before a stretch of scalar floating-point work.

namespace ramelo {

// Clears the upper halves of the vector registers where the processor has them (AVX). Code
// that leaves them in use (vector code of a library that returns without clearing them) makes
// every later SSE instruction wait on their old contents: the branch recursion then takes some
// 40 % longer, until something clears them. Does nothing on other processors.
void clearUpperVectorState();

}  // namespace ramelo
