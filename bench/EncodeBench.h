#pragma once
// The picture writers' benchmarks in ramelo_bench (EncodeBench.cpp).

void registerEncodeBenchmarks();
