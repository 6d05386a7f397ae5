// Identification of the processor's instruction sets, which decides the
// matrix routines at start-up.
#pragma once

#include <cstdint>

constexpr int32_t kProcessorMMX = 1;
constexpr int32_t kProcessorSSE = 2;
constexpr int32_t kProcessorSSE2 = 4;
constexpr int32_t kProcessor3DNow = 8;
constexpr int32_t kProcessorAllChecks = 15;

struct CProcessorInfo {
    char vendor[13];     // the 12-character vendor text and a zero
    char modelName[30];  // from the model table, or "Unknown"
    int32_t family;
    int32_t model;
    int32_t stepping;
    int32_t feature;    // sets the processor reports (kProcessor* bits)
    int32_t osSupport;  // sets that really execute here
    int32_t checks;     // the bits examined: always kProcessorAllChecks
};

// Fills the record when one is given and returns the feature bits. Without
// the identification instruction (any processor but x86-64) returns 0 and
// leaves the record untouched.
int32_t IdentifyProcessor(CProcessorInfo* record);

// True when the set is reported, runs, and was examined.
bool HasMMX();
bool HasSSE();
bool HasSSE2();
bool Has3DNow();

// The name of the model table for a vendor text (first 12 characters),
// family and model; "Unknown" when no row matches.
const char* ProcessorModelName(const char* vendor, int32_t family, int32_t model);
