#pragma once

// Shared pieces of the benchmark programs: a deterministic generator of realistic card files
// and small timing helpers.

#include "core/CardModel.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

namespace qdx::bench {

// Fills file with n cards: titles of varying length, bodies of paragraphs made of text runs
// in a few styles, some links, now and then a table or a small picture, a few groups.
void generateCardFile(tCardFile& file, int n, uint32_t seed = 1);

// The folder where generated files are kept between runs.
QString benchDataFolder();
// Path of the generated file with n cards and the given extension ("qdx" or "qdxx"),
// generating it first when missing.
QString generatedFile(int n, const QString& ext);

// Best of reps wall-clock runs of fn, in milliseconds.
double bestOf(int reps, const std::function<void()>& fn);

// Resident memory of this process: current (VmRSS) and peak (VmHWM), in bytes.
qint64 residentNow();
qint64 residentPeak();
// Runs this program again as "PROGRAM --memory FILE" in a fresh process and returns what it
// printed: the peak resident memory minus the resident memory before opening, in bytes.
qint64 peakMemoryOfOpening(const QString& file);

}  // namespace qdx::bench
