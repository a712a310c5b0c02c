// Test 10: how many eigenvalue computations of a 5 x 5 single-precision matrix the
// machine does per second. Each job balances the one process-wide matrix, reduces it to
// upper Hessenberg form and runs the shifted QR algorithm on it, in place and under the
// pass's mutex, so the jobs of a pass run one at a time and each continues from the
// matrix the previous job left. Every job takes its two eigenvalue vectors (the
// unit-offset vectors shared with the transform and integration tests) and its row view
// from work memory and gives them back; that allocation churn is part of what is timed.
// The pass takes the job mutex once more inside the timed section, after the jobs.
#include "main/kernels/matrix_ops.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

#include "main/engine/pass_frame.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "main/kernels/unit_vectors.h"
#include "platform/message_sink.h"

namespace kx {

MatrixOpsStruct global_matrixopsstruct{};

namespace {

// The matrix the jobs transform; its eigenvalues are 50, 7, 0 and 2 +- i sqrt(3).
// clang-format off
float job_matrix[kJobMatrixOrder][kJobMatrixOrder] = {
    { 1,   2,   0,  0, 0},
    {-2,   3,   0,  0, 0},
    { 3,   4,  50,  0, 0},
    {-4,   5, -60,  7, 0},
    {-5, -64,   8, -9, 0},
};
// clang-format on

// The running pass's job mutex; null between passes.
std::atomic<std::mutex*> job_mutex{nullptr};

constexpr int kOrder = kJobMatrixOrder;
constexpr int kJobsPerPass = 10;
constexpr double kUnitsPerPass = 10 + 5;
constexpr int kMostIterations = 30;

void FatalMemoryBox(const char* text) {
    platform::ShowMessage(text, "Fatal Memory Exception", platform::MessageIcon::Error);
    RequestFatalShutdown();
}

// The pass's mutex: created for the pass, published as job_mutex for the jobs, and closed
// when the pass ends. A mutex is never destroyed while held, so the pass's
// own final hold is let go first.
class PassMutex {
  public:
    PassMutex() { job_mutex = &mutex_; }
    ~PassMutex() {
        if (final_hold_.owns_lock()) final_hold_.unlock();
        job_mutex = nullptr;
    }
    PassMutex(const PassMutex&) = delete;
    PassMutex& operator=(const PassMutex&) = delete;

    // Takes the mutex for the rest of the pass (it is free once every job has ended).
    void AcquireForGood() { final_hold_ = std::unique_lock(mutex_); }

  private:
    std::mutex mutex_;
    std::unique_lock<std::mutex> final_hold_;
};

// |x| + s == s, with the sum formed in double so that single-precision rounding does not
// declare an element negligible before the iteration has really made it small.
bool NegligibleBeside(float x, float s) {
    return static_cast<double>(std::fabs(x)) + static_cast<double>(s) == static_cast<double>(s);
}

// The magnitude of `norm` with the sign of `p`; negative when p is zero or negative.
float WithSignOf(float norm, float p) {
    return p > 0.0f ? std::fabs(norm) : -std::fabs(norm);
}

// One Francis double-shift step on rows and columns l..nn of the Hessenberg matrix, with
// the shifts given by x, y (the trailing diagonal elements) and w (the product of the
// trailing off-diagonal pair).
void DoubleShiftStep(float** a, int l, int nn, float x, float y, float w) {
    // Start the bulge at the lowest m where two consecutive small subdiagonal elements
    // make the effect of the first reflection on a[m][m - 1] negligible. (p, q, r) is the
    // first column of (H - s1)(H - s2) from row m on, scaled by 1/a[m + 1][m].
    int m = nn - 2;
    float p = 0.0f, q = 0.0f, r = 0.0f;
    for (;; --m) {
        const float z = a[m][m];
        const float xr = x - z;
        const float ys = y - z;
        p = (xr * ys - w) / a[m + 1][m] + a[m][m + 1];
        q = a[m + 1][m + 1] - z - xr - ys;
        r = a[m + 2][m + 1];
        const float scale = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p /= scale;
        q /= scale;
        r /= scale;
        if (m == l) break;
        const float u = std::fabs(a[m][m - 1]) * (std::fabs(q) + std::fabs(r));
        const float v =
            std::fabs(p) * (std::fabs(a[m - 1][m - 1]) + std::fabs(z) + std::fabs(a[m + 1][m + 1]));
        if (static_cast<double>(u) + static_cast<double>(v) == static_cast<double>(v)) break;
    }
    for (int i = m + 2; i <= nn; ++i) {
        a[i][i - 2] = 0.0f;
        if (i >= m + 3) a[i][i - 3] = 0.0f;
    }

    // Chase the bulge down with reflections I - v v^T / (s (p + s)), v = (p + s, q, r):
    // 3 x 3 ones, and a 2 x 2 one (r = 0) in the last step.
    for (int k = m; k <= nn - 1; ++k) {
        const bool last = k == nn - 1;
        float scale = 0.0f;
        if (k != m) {
            p = a[k][k - 1];
            q = a[k + 1][k - 1];
            r = last ? 0.0f : a[k + 2][k - 1];
            scale = std::fabs(p) + std::fabs(q) + std::fabs(r);
            if (scale != 0.0f) {
                p /= scale;
                q /= scale;
                r /= scale;
            }
        }
        const float s = WithSignOf(std::sqrt(p * p + q * q + r * r), p);
        if (s == 0.0f) continue;

        // The reflection maps the column it was built from onto -s * scale * e1. In the
        // first step that column is a[m][m - 1] e1 (the rest is negligible by the choice
        // of m), which only changes sign; at a split (m = l) it stays as it is.
        if (k == m) {
            if (l != m) a[k][k - 1] = -a[k][k - 1];
        } else {
            a[k][k - 1] = -s * scale;
        }
        const float pp = p + s;
        const float vx = pp / s;
        const float vy = q / s;
        const float vz = r / s;
        const float q1 = q / pp;
        const float r1 = r / pp;

        // From the left, on rows k..k + 2 over columns k..nn.
        for (int j = k; j <= nn; ++j) {
            float t = a[k][j] + q1 * a[k + 1][j];
            if (!last) {
                t += r1 * a[k + 2][j];
                a[k + 2][j] -= t * vz;
            }
            a[k + 1][j] -= t * vy;
            a[k][j] -= t * vx;
        }
        // From the right, on columns k..k + 2 over rows 1..min(nn, k + 3).
        const int rows = nn < k + 3 ? nn : k + 3;
        for (int i = 1; i <= rows; ++i) {
            float t = vx * a[i][k] + vy * a[i][k + 1];
            if (!last) {
                t += vz * a[i][k + 2];
                a[i][k + 2] -= t * r1;
            }
            a[i][k + 1] -= t * q1;
            a[i][k] -= t;
        }
    }
}

}  // namespace

JobMatrix CurrentJobMatrix() {
    JobMatrix matrix;
    for (int i = 0; i < kOrder; ++i)
        for (int j = 0; j < kOrder; ++j) matrix[i][j] = job_matrix[i][j];
    return matrix;
}

void SetJobMatrix(const JobMatrix& matrix) {
    for (int i = 0; i < kOrder; ++i)
        for (int j = 0; j < kOrder; ++j) job_matrix[i][j] = matrix[i][j];
}

bool JobMutexPublished() {
    return job_mutex.load() != nullptr;
}

float** convert_matrix(float* a, std::int32_t nrl, std::int32_t nrh, std::int32_t ncl,
                       std::int32_t nch) {
    const std::int64_t rows = static_cast<std::int64_t>(nrh) - nrl + 2;
    const std::int64_t columns = static_cast<std::int64_t>(nch) - ncl + 1;
    int error = 0;
    void* block = rows > 0 && rows < (std::int64_t{1} << 28)
                      ? AllocateMemory(static_cast<std::uint32_t>(rows * sizeof(float*)), &error)
                      : nullptr;
    if (!block) {
        FatalMemoryBox("Allocation Error!");
        return nullptr;
    }
    // Index nrl addresses the second pointer of the block; row i's pointer is offset so
    // that column ncl addresses the row's first element. The offsets lie outside the
    // arrays they refer to, so they are formed on integers.
    auto* pointers = static_cast<float**>(block) + 1;
    const auto first = reinterpret_cast<std::uintptr_t>(a);
    for (std::int64_t i = 0; i + 1 < rows; ++i) {
        const std::int64_t offset = i * columns - ncl;
        pointers[i] = reinterpret_cast<float*>(
            first + static_cast<std::uintptr_t>(offset * static_cast<std::int64_t>(sizeof(float))));
    }
    const auto base = reinterpret_cast<std::uintptr_t>(pointers);
    return reinterpret_cast<float**>(
        base - static_cast<std::uintptr_t>(static_cast<std::intptr_t>(nrl)) * sizeof(float*));
}

void free_convert_matrix(float** b, std::int32_t nrl, std::int32_t, std::int32_t, std::int32_t) {
    if (!b) return;
    const auto address =
        reinterpret_cast<std::uintptr_t>(b) +
        static_cast<std::uintptr_t>(static_cast<std::intptr_t>(nrl)) * sizeof(float*) -
        sizeof(float*);
    int error = 0;
    FreeMemory(reinterpret_cast<void*>(address), &error);
}

void balanc(float** a, int n) {
    constexpr float kRadix = 2.0f;
    constexpr float kRadixSquared = kRadix * kRadix;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = 1; i <= n; ++i) {
            float col = 0.0f;
            float row = 0.0f;
            for (int j = 1; j <= n; ++j) {
                if (j == i) continue;
                col += std::fabs(a[j][i]);
                row += std::fabs(a[i][j]);
            }
            if (col == 0.0f || row == 0.0f) continue;
            float g = row / kRadix;
            float f = 1.0f;
            const float s = col + row;
            while (col < g) {
                f *= kRadix;
                col *= kRadixSquared;
            }
            g = row * kRadix;
            // An infinite norm would never come down; such a row is left as it is.
            while (col > g && std::isfinite(col)) {
                f /= kRadix;
                col /= kRadixSquared;
            }
            if ((col + row) / f < 0.95f * s) {
                changed = true;
                const float down = 1.0f / f;
                for (int j = 1; j <= n; ++j) a[i][j] *= down;
                for (int j = 1; j <= n; ++j) a[j][i] *= f;
            }
        }
    }
}

void elmhes(float** a, int n) {
    for (int m = 2; m < n; ++m) {
        float x = 0.0f;
        int pivot = m;
        for (int j = m; j <= n; ++j) {
            if (std::fabs(a[j][m - 1]) > std::fabs(x)) {
                x = a[j][m - 1];
                pivot = j;
            }
        }
        if (pivot != m) {
            for (int j = m - 1; j <= n; ++j) std::swap(a[pivot][j], a[m][j]);
            for (int j = 1; j <= n; ++j) std::swap(a[j][pivot], a[j][m]);
        }
        if (x == 0.0f) continue;
        for (int i = m + 1; i <= n; ++i) {
            float y = a[i][m - 1];
            if (y == 0.0f) continue;
            y /= x;
            a[i][m - 1] = y;
            for (int j = m; j <= n; ++j) a[i][j] -= y * a[m][j];
            for (int j = 1; j <= n; ++j) a[j][m] += y * a[j][i];
        }
    }
}

void hqr(float** a, int n, float* wr, float* wi) {
    float anorm = n >= 1 ? std::fabs(a[1][1]) : 0.0f;
    for (int i = 2; i <= n; ++i)
        for (int j = i - 1; j <= n; ++j) anorm += std::fabs(a[i][j]);

    int nn = n;
    float t = 0.0f;  // the exceptional shifts taken so far
    while (nn >= 1) {
        int its = 0;
        int l = 1;
        do {
            // The lowest split: the largest l whose subdiagonal element is negligible.
            for (l = nn; l >= 2; --l) {
                float s = std::fabs(a[l - 1][l - 1]) + std::fabs(a[l][l]);
                if (s == 0.0f) s = anorm;
                if (NegligibleBeside(a[l][l - 1], s)) break;
            }
            float x = a[nn][nn];
            if (l == nn) {
                wr[nn] = x + t;
                wi[nn] = 0.0f;
                --nn;
                continue;
            }
            float y = a[nn - 1][nn - 1];
            float w = a[nn][nn - 1] * a[nn - 1][nn];
            if (l == nn - 1) {
                // The trailing 2 x 2 block: a real pair or a complex conjugate pair.
                const float p = 0.5f * (y - x);
                const float q = p * p + w;
                float z = std::sqrt(std::fabs(q));
                x += t;
                if (q >= 0.0f) {
                    z = p + WithSignOf(z, p);
                    wr[nn - 1] = wr[nn] = x + z;
                    if (z != 0.0f) wr[nn] = x - w / z;
                    wi[nn - 1] = wi[nn] = 0.0f;
                } else {
                    wr[nn - 1] = wr[nn] = x + p;
                    wi[nn - 1] = -z;
                    wi[nn] = z;
                }
                nn -= 2;
                continue;
            }
            if (its == kMostIterations) return;
            if (its == 10 || its == 20) {
                // An exceptional shift breaks a cycle of the ordinary ones.
                t += x;
                for (int i = 1; i <= nn; ++i) a[i][i] -= x;
                const float s = std::fabs(a[nn][nn - 1]) + std::fabs(a[nn - 1][nn - 2]);
                x = y = 0.75f * s;
                w = -0.4375f * s * s;
            }
            ++its;
            DoubleShiftStep(a, l, nn, x, y, w);
        } while (l < nn - 1);
    }
}

void DoEigenRoutine() {
    std::unique_lock<std::mutex> guard;
    if (std::mutex* mutex = job_mutex.load()) guard = std::unique_lock(*mutex);
    // Once the program is closing no further job starts (and shows no further box).
    if (FatalShutdownRequested()) return;
    float* wr = vector(1, kOrder);
    if (!wr) return;
    float* wi = vector(1, kOrder);
    if (!wi) {
        free_vector(wr, 1, kOrder);
        return;
    }
    float** a = convert_matrix(&job_matrix[0][0], 1, kOrder, 1, kOrder);
    if (!a) {
        free_vector(wi, 1, kOrder);
        free_vector(wr, 1, kOrder);
        return;
    }
    balanc(a, kOrder);
    elmhes(a, kOrder);
    hqr(a, kOrder, wr, wi);
    free_convert_matrix(a, 1, kOrder, 1, kOrder);
    free_vector(wi, 1, kOrder);
    free_vector(wr, 1, kOrder);
}

std::uint32_t DoMatrixOpsIteration(int loops) {
    if (FatalShutdownRequested()) return kFailedPass;
    PassMutex pass_mutex;
    PassJobs jobs;
    jobs.count = loops > 0 ? static_cast<std::uint32_t>(loops) : 0;
    jobs.fatal_memory_text = "Allocation Error1";
    jobs.fatal_memory_text_ids = "Allocation Error2";
    jobs.run_in_place = [](std::uint32_t) { DoEigenRoutine(); };
    jobs.make_worker = [](std::uint32_t) -> WorkerBody { return [] { DoEigenRoutine(); }; };
    jobs.before_stop = [&] { pass_mutex.AcquireForGood(); };
    return RunPass(jobs);
}

unsigned DoMatrixOps() {
    MatrixOpsStruct& s = global_matrixopsstruct;
    TimedRun run = RunTimedPasses(
        s.request_secs, [] { return DoMatrixOpsIteration(kJobsPerPass); }, kUnitsPerPass);
    if (FatalShutdownRequested()) return 0;
    s.iterspersec = run.iterations / run.seconds();
    return 0;
}

}  // namespace kx
