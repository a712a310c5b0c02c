#include "main/engine/test_records.h"

namespace kx {

SortStruct global_numsortstruct{};
SortStruct global_strsortstruct{};
BitOpStruct global_bitopstruct{};
FlopStruct global_flopstruct{};
FourierStruct global_fourierstruct{};
FFTstruct global_fftstruct{};
AssignStruct global_assignstruct{};
SSPstruct global_sspstruct{};
CompStruct global_compstruct{};
NNetStruct global_nnetstruct{};
MatrixOpsStruct global_matrixopsstruct{};

std::uint32_t global_min_ticks = 60;
std::uint32_t global_min_seconds = 5;

const char* const ftestnames[kNumTests + 1] = {
    "Performing Hashing/Sorting algorithms",
    "Performing Hashing/Sorting algorithms",
    "Performing Bitwise Operations",
    "Performing Flops algorithms",
    "Performing Integration algortithms",
    "Performing Transformation algorithms",
    "Performing Linear Pointer arithmetic",
    "Performing Modular algorithms",
    "Performing Zip/Unzip Compression/Decompresion",
    "Performing Fuzzy learning algorithms",
    "Performing Nonlinear Matrix Operations",
    "Done Testing!",
};

void set_request_secs() {
    global_numsortstruct.request_secs = global_min_seconds;
    global_strsortstruct.request_secs = global_min_seconds;
    global_bitopstruct.request_secs = global_min_seconds;
    global_flopstruct.request_secs = global_min_seconds;
    global_fourierstruct.request_secs = global_min_seconds;
    global_fftstruct.request_secs = global_min_seconds;
    global_assignstruct.request_secs = global_min_seconds;
    global_sspstruct.request_secs = global_min_seconds;
    global_compstruct.request_secs = global_min_seconds;
    global_nnetstruct.request_secs = global_min_seconds;
    global_matrixopsstruct.request_secs = global_min_seconds;
}

double getscore(int fid) {
    switch (fid) {
        case 0: return global_numsortstruct.sortspersec;
        case 1: return global_strsortstruct.sortspersec;
        case 2: return global_bitopstruct.bitopspersec;
        case 3: return global_flopstruct.flops;
        case 4: return global_fourierstruct.fflops;
        case 5: return global_fftstruct.fflops;
        case 6: return global_assignstruct.iterspersec;
        case 7: return global_sspstruct.iterspersec;
        case 8: return global_compstruct.iterspersec;
        case 9: return global_nnetstruct.iterspersec;
        case 10: return global_matrixopsstruct.iterspersec;
        default: return 0.0;
    }
}

}  // namespace kx
