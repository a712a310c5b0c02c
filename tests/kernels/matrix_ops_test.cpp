#include "main/kernels/matrix_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/support.h"
#include "platform/processor_info.h"
#include "support/engine_fixture.h"

namespace {

using Complex = std::complex<double>;
using Matrix5 = std::array<std::array<float, 5>, 5>;

// The matrix every program run starts from.
constexpr Matrix5 kTable = {{
    {1, 2, 0, 0, 0},
    {-2, 3, 0, 0, 0},
    {3, 4, 50, 0, 0},
    {-4, 5, -60, 7, 0},
    {-5, -64, 8, -9, 0},
}};

// Its eigenvalues, by block triangularity: 50, 7, 0 and the roots of x^2 - 4x + 7.
const std::vector<Complex> kTableEigenvalues = {
    {0, 0}, {2, -std::sqrt(3.0)}, {2, std::sqrt(3.0)}, {7, 0}, {50, 0}};

// A unit-offset n x n matrix of the test's own (row and column 0 unused), so the routines
// can be checked without the kernel's row view.
struct Unit {
    explicit Unit(int order) : n(order), cells(static_cast<std::size_t>((n + 1) * (n + 1)), 0.0f) {
        Point();
    }
    Unit(const Unit& other) : n(other.n), cells(other.cells) { Point(); }
    Unit& operator=(const Unit&) = delete;
    template <std::size_t N>
    static Unit From(const std::array<std::array<float, N>, N>& m) {
        Unit u(static_cast<int>(N));
        for (std::size_t i = 0; i < N; ++i)
            for (std::size_t j = 0; j < N; ++j) u.rows[i + 1][j + 1] = m[i][j];
        return u;
    }
    static Unit From(std::initializer_list<std::initializer_list<float>> m) {
        Unit u(static_cast<int>(m.size()));
        int i = 1;
        for (auto& row : m) {
            int j = 1;
            for (float v : row) u.rows[i][j++] = v;
            ++i;
        }
        return u;
    }
    void Point() {
        rows.clear();
        for (int i = 0; i <= n; ++i) rows.push_back(cells.data() + i * (n + 1));
    }
    float** a() { return rows.data(); }
    float& at(int i, int j) { return rows[i][j]; }
    float at(int i, int j) const { return rows[i][j]; }

    int n;
    std::vector<float> cells;
    std::vector<float*> rows;
};

Matrix5 MatrixNow() {
    return kx::CurrentJobMatrix();
}

void SetMatrix(const Matrix5& m) {
    kx::SetJobMatrix(m);
}

// Whether the job matrix holds m bit for bit.
bool MatrixIs(const Matrix5& m) {
    const Matrix5 now = MatrixNow();
    return std::memcmp(now.data(), m.data(), sizeof m) == 0;
}

struct Eigen {
    std::vector<float> wr, wi;  // indices 1..n
};

// Runs the three steps of a job on u; the vectors start as NaN to show what hqr leaves unset.
Eigen ThreeSteps(Unit& u) {
    Eigen e{std::vector<float>(u.n + 1, NAN), std::vector<float>(u.n + 1, NAN)};
    kx::balanc(u.a(), u.n);
    kx::elmhes(u.a(), u.n);
    kx::hqr(u.a(), u.n, e.wr.data(), e.wi.data());
    return e;
}

// What `jobs` jobs leave of m, done here on the test's own copy.
Matrix5 Replay(Matrix5 m, int jobs) {
    for (int j = 0; j < jobs; ++j) {
        Unit u = Unit::From(m);
        ThreeSteps(u);
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < 5; ++k) m[i][k] = u.at(i + 1, k + 1);
    }
    return m;
}

std::vector<Complex> Roots(const Eigen& e) {
    std::vector<Complex> roots;
    for (std::size_t i = 1; i < e.wr.size(); ++i) roots.emplace_back(e.wr[i], e.wi[i]);
    std::sort(roots.begin(), roots.end(), [](Complex x, Complex y) {
        return x.real() != y.real() ? x.real() < y.real() : x.imag() < y.imag();
    });
    return roots;
}

// Pairs each expected root with the nearest root found not yet taken.
void ExpectRoots(const std::vector<Complex>& got, const std::vector<Complex>& want,
                 double tolerance) {
    ASSERT_EQ(got.size(), want.size());
    std::vector<bool> taken(got.size(), false);
    for (Complex w : want) {
        std::size_t best = got.size();
        for (std::size_t i = 0; i < got.size(); ++i)
            if (!taken[i] && (best == got.size() || std::abs(got[i] - w) < std::abs(got[best] - w)))
                best = i;
        taken[best] = true;
        EXPECT_LE(std::abs(got[best] - w), tolerance) << got[best] << " vs " << w;
    }
}

// Coefficients c[0..n] of det(x I - A) (c[n] = 1), by the Faddeev-LeVerrier recursion in
// double precision: a computation of the characteristic polynomial independent of QR.
std::vector<double> CharacteristicPolynomial(const std::vector<std::vector<double>>& a) {
    const std::size_t n = a.size();
    std::vector<double> coef(n + 1, 0.0);
    coef[n] = 1.0;
    std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
    for (std::size_t k = 1; k <= n; ++k) {
        std::vector<std::vector<double>> next(n, std::vector<double>(n, 0.0));
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                double sum = 0.0;
                for (std::size_t l = 0; l < n; ++l) sum += a[i][l] * m[l][j];
                next[i][j] = sum + (i == j ? coef[n - k + 1] : 0.0);
            }
        }
        m = next;
        double trace = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t l = 0; l < n; ++l) trace += a[i][l] * m[l][i];
        coef[n - k] = -trace / static_cast<double>(k);
    }
    return coef;
}

// |p(x) / p'(x)|: the Newton step from x, an estimate of its distance to a root of p.
double NewtonStep(const std::vector<double>& coef, Complex x) {
    Complex p = 0.0, dp = 0.0;
    for (std::size_t i = coef.size(); i-- > 0;) {
        dp = dp * x + p;
        p = p * x + coef[i];
    }
    return std::abs(p / dp);
}

template <std::size_t N>
std::vector<std::vector<double>> ToDouble(const std::array<std::array<float, N>, N>& m) {
    std::vector<std::vector<double>> d(N, std::vector<double>(N));
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) d[i][j] = m[i][j];
    return d;
}

// The Hessenberg part of u (elements below the subdiagonal taken as zero), in double.
std::vector<std::vector<double>> HessenbergPart(const Unit& u) {
    std::vector<std::vector<double>> d(u.n, std::vector<double>(u.n, 0.0));
    for (int i = 1; i <= u.n; ++i)
        for (int j = std::max(1, i - 1); j <= u.n; ++j) d[i - 1][j - 1] = u.at(i, j);
    return d;
}

bool IsPowerOfTwo(float ratio) {
    int exponent = 0;
    return ratio > 0.0f && std::frexp(ratio, &exponent) == 0.5f;
}

class MatrixOpsTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetPassProcessors(platform::ProcessorCount());
        kx::global_matrixopsstruct = {};
        kx::global_matrixopsstruct.iterspersec = 1234.5;
        SetMatrix(kTable);
    }
};

TEST(MatrixOpsDeathTest, TheMatrixHoldsTheTableWhenTheProgramStarts) {
    // The child of a thread-safe death test runs this test again in a fresh program, so
    // it sees the matrix as the program starts, whatever ran before in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(MatrixIs(kTable) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(MatrixOpsTest, TheFirstJobFindsTheEigenvaluesOfTheTable) {
    Unit u = Unit::From(kTable);
    const std::vector<Complex> roots = Roots(ThreeSteps(u));
    ExpectRoots(roots, kTableEigenvalues, 1e-4);

    // Independent checks: the trace is the sum of the roots, the determinant (0) their
    // product, and each root is one of the characteristic polynomial.
    Complex sum = 0.0, product = 1.0;
    for (Complex r : roots) {
        sum += r;
        product *= r;
    }
    EXPECT_NEAR(sum.real(), 1 + 3 + 50 + 7 + 0, 1e-4);
    EXPECT_NEAR(sum.imag(), 0.0, 1e-6);
    EXPECT_NEAR(std::abs(product), 0.0, 1e-2);
    const std::vector<double> p = CharacteristicPolynomial(ToDouble(kTable));
    EXPECT_NEAR(p[0], 0.0, 1e-9);    // det = 0
    EXPECT_NEAR(p[4], -61.0, 1e-9);  // minus the trace
    for (Complex r : roots) EXPECT_LE(NewtonStep(p, r), 1e-4) << r;
}

TEST_F(MatrixOpsTest, APassTransformsTheMatrixAsThatManyJobsInTurn) {
    const int cpus = platform::ProcessorCount();
    struct Case {
        int mode;
        int processors;
        int loops;
    } cases[] = {
        {0, 1, 1}, {0, 1, 10}, {1, 1, 1}, {1, 1, 10}, {1, std::min(cpus, 10), 10}, {1, cpus, 10},
    };
    for (const Case& k : cases) {
        kx::SetMultiThreadedPasses(k.mode == 1);
        kx::SetPassProcessors(k.processors);
        // Start from a matrix some jobs have already changed, as later passes do.
        for (Matrix5 start : {kTable, Replay(kTable, 3)}) {
            SetMatrix(start);
            const Matrix5 expected = Replay(start, k.loops);
            ASSERT_NE(std::memcmp(expected.data(), start.data(), sizeof start), 0);
            EXPECT_NE(kx::DoMatrixOpsIteration(k.loops), kx::kFailedPass);
            EXPECT_TRUE(MatrixIs(expected)) << "mode " << k.mode << ", " << k.processors
                                            << " processors, " << k.loops << " jobs";
            EXPECT_FALSE(kx::JobMutexPublished());
        }
    }
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(lines().empty());
}

TEST_F(MatrixOpsTest, LaterJobsFindValuesCloseToTheFirst) {
    for (int pass = 0; pass < 100; ++pass) {
        kx::SetMultiThreadedPasses(pass % 2 == 1);
        ASSERT_NE(kx::DoMatrixOpsIteration(10), kx::kFailedPass);
    }
    const Matrix5 now = MatrixNow();
    for (const auto& row : now)
        for (float v : row) EXPECT_TRUE(std::isfinite(v));
    Unit u = Unit::From(now);
    ExpectRoots(Roots(ThreeSteps(u)), kTableEigenvalues, 2e-3);
}

TEST_F(MatrixOpsTest, BalancScalesByPowersOfTwoAndKeepsTheDiagonal) {
    const std::vector<std::vector<std::vector<float>>> cases = {
        {{1, 2, 0, 0, 0},
         {-2, 3, 0, 0, 0},
         {3, 4, 50, 0, 0},
         {-4, 5, -60, 7, 0},
         {-5, -64, 8, -9, 0}},
        {{1, 1e4f, 0}, {1e-4f, 2, 1e3f}, {0, 1e-3f, 3}},
        {{4, 0, 1e6f}, {3, 5, 7}, {1e-6f, 0, 6}},
        {{1, 0}, {5, 2}},  // a zero row and column norm: nothing is scaled
    };
    for (const auto& m : cases) {
        const int n = static_cast<int>(m.size());
        Unit before(n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) before.at(i + 1, j + 1) = m[i][j];
        Unit after = before;
        kx::balanc(after.a(), n);
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(after.at(i, i), before.at(i, i));
            for (int j = 1; j <= n; ++j) {
                if (before.at(i, j) == 0.0f) {
                    EXPECT_EQ(after.at(i, j), 0.0f);
                    continue;
                }
                const float ratio = after.at(i, j) / before.at(i, j);
                EXPECT_TRUE(IsPowerOfTwo(ratio)) << i << "," << j << ": " << ratio;
                // Row i is scaled by 1/d_i and column j by d_j: opposite entries by
                // reciprocal factors.
                if (before.at(j, i) != 0.0f) {
                    EXPECT_EQ(ratio * (after.at(j, i) / before.at(j, i)), 1.0f) << i << "," << j;
                }
            }
        }
    }

    // The scaling found for a simple case: row 1 down by 1024 and column 1 up by 1024.
    Unit u = Unit::From({{1, 1024}, {1.0f / 1024, 1}});
    kx::balanc(u.a(), 2);
    EXPECT_EQ(u.at(1, 1), 1.0f);
    EXPECT_EQ(u.at(1, 2), 1.0f);
    EXPECT_EQ(u.at(2, 1), 1.0f);
    EXPECT_EQ(u.at(2, 2), 1.0f);

    // A scaling is applied only when it lowers the row and column norm sum by 5 %: for
    // [[1, 1], [b, 1]] the factor 2 is tried, and pays off for b = 0.3 but not for 0.49.
    Unit kept = Unit::From({{1, 1}, {0.49f, 1}});
    kx::balanc(kept.a(), 2);
    EXPECT_EQ(kept.cells, Unit::From({{1, 1}, {0.49f, 1}}).cells);
    Unit scaled = Unit::From({{1, 1}, {0.3f, 1}});
    kx::balanc(scaled.a(), 2);
    EXPECT_EQ(scaled.cells, Unit::From({{1, 0.5f}, {0.6f, 1}}).cells);

    // Balanced rows and columns of the badly scaled case have norms within a factor 4.
    Unit v = Unit::From({{1, 1e4f, 0}, {1e-4f, 2, 1e3f}, {0, 1e-3f, 3}});
    kx::balanc(v.a(), 3);
    for (int i = 1; i <= 3; ++i) {
        float col = 0, row = 0;
        for (int j = 1; j <= 3; ++j)
            if (j != i) {
                col += std::fabs(v.at(j, i));
                row += std::fabs(v.at(i, j));
            }
        EXPECT_LE(col / row, 4.0f) << i;
        EXPECT_GE(col / row, 0.25f) << i;
    }
}

TEST_F(MatrixOpsTest, BalancLeavesRowsWithAnInfiniteNormAlone) {
    // An infinite column norm never comes down by quarters; the sweep still ends.
    const float inf = INFINITY;
    for (Unit u : {Unit::From({{1, 1}, {inf, 1}}), Unit::From({{1, inf}, {1, 1}}),
                   Unit::From({{2, 1, 0}, {-inf, 3, 1}, {0, 1, 4}})}) {
        const std::vector<float> before = u.cells;
        kx::balanc(u.a(), u.n);
        EXPECT_EQ(u.cells, before);
    }
}

TEST_F(MatrixOpsTest, ElmhesLeavesMatricesOfOrderTwoOrLessAlone) {
    for (Unit u :
         {Unit::From({{7}}), Unit::From({{1, 2}, {3, 4}}), Unit::From({{0, 5}, {-6, 0}})}) {
        const std::vector<float> before = u.cells;
        kx::elmhes(u.a(), u.n);
        EXPECT_EQ(u.cells, before);
    }
}

TEST_F(MatrixOpsTest, ElmhesPivotsOnTheFirstEntryOfLargestMagnitude) {
    struct Case {
        std::initializer_list<std::initializer_list<float>> in;
        std::array<std::array<float, 3>, 3> out;
    };
    const float y = 4.0f / -5.0f;
    const Case cases[] = {
        // |4| = |-4|: the first stays the pivot, no interchange; multiplier -1.
        {{{1, 2, 3}, {4, 5, 6}, {-4, 8, 9}}, {{{1, -1, 3}, {4, -1, 6}, {-1, -2, 15}}}},
        // |-5| > |4|: rows and columns 2 and 3 are interchanged first.
        {{{1, 2, 3}, {4, 5, 6}, {-5, 8, 9}},
         {{{1, 3 + y * 2, 2}, {-5, 9 + y * 8, 8}, {y, (6 - y * 9) + y * (5 - y * 8), 5 - y * 8}}}},
        // A zero column below the diagonal: nothing to eliminate.
        {{{1, 2, 3}, {0, 5, 6}, {0, 8, 9}}, {{{1, 2, 3}, {0, 5, 6}, {0, 8, 9}}}},
    };
    for (const Case& k : cases) {
        Unit u = Unit::From(k.in);
        kx::elmhes(u.a(), 3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_FLOAT_EQ(u.at(i + 1, j + 1), k.out[i][j]) << i << "," << j;
    }
}

TEST_F(MatrixOpsTest, ElmhesKeepsTheCharacteristicPolynomial) {
    const std::array<std::array<float, 5>, 5> m = {{
        {4, -1, 2, 0.5f, 3},
        {1, 3, -2, 1, 0},
        {-2, 0.25f, 1, 5, -1},
        {3, 1, -1, 2, 2},
        {0.5f, -3, 4, 1, -2},
    }};
    Unit u = Unit::From(m);
    kx::elmhes(u.a(), 5);
    for (int i = 3; i <= 5; ++i)
        for (int j = 1; j <= i - 2; ++j) EXPECT_LE(std::fabs(u.at(i, j)), 1.0f);  // multipliers
    const std::vector<double> want = CharacteristicPolynomial(ToDouble(m));
    const std::vector<double> got = CharacteristicPolynomial(HessenbergPart(u));
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << "x^" << i;
}

TEST_F(MatrixOpsTest, HqrFindsTheEigenvaluesOfKnownHessenbergMatrices) {
    const double pi = std::acos(-1.0);
    std::vector<Complex> fifth_roots;
    for (int k = 0; k < 5; ++k) fifth_roots.push_back(std::polar(1.0, 2 * pi * k / 5));
    struct Case {
        const char* name;
        std::initializer_list<std::initializer_list<float>> a;
        std::vector<Complex> roots;
    };
    const Case cases[] = {
        {"one by one", {{3}}, {{3, 0}}},
        {"rotation", {{0, 1}, {-1, 0}}, {{0, -1}, {0, 1}}},
        {"symmetric pair", {{2, 1}, {1, 2}}, {{1, 0}, {3, 0}}},
        {"companion of (x-1)(x-2)(x-3)",
         {{6, -11, 6}, {1, 0, 0}, {0, 1, 0}},
         {{1, 0}, {2, 0}, {3, 0}}},
        {"companion of (x^2+1)(x-2)(x+3)",
         {{-1, 5, -1, 6}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
         {{-3, 0}, {0, -1}, {0, 1}, {2, 0}}},
        // The cyclic shift stalls the ordinary shifts; an exceptional shift moves it on.
        {"cyclic shift",
         {{0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}},
         fifth_roots},
        {"upper triangular", {{5, 1, 2}, {0, -1, 3}, {0, 0, 2}}, {{-1, 0}, {2, 0}, {5, 0}}},
    };
    for (const Case& k : cases) {
        Unit u = Unit::From(k.a);
        std::vector<std::vector<double>> original = HessenbergPart(u);
        std::vector<float> wr(u.n + 1, NAN), wi(u.n + 1, NAN);
        kx::hqr(u.a(), u.n, wr.data(), wi.data());
        std::vector<Complex> got = Roots(Eigen{wr, wi});
        SCOPED_TRACE(k.name);
        ExpectRoots(got, k.roots, 1e-4);
        const std::vector<double> p = CharacteristicPolynomial(original);
        for (Complex r : got) EXPECT_LE(NewtonStep(p, r), 1e-4) << r;
    }
}

TEST_F(MatrixOpsTest, HqrOrdersARealPairByTheSignOfItsHalfDifference) {
    // For a trailing 2 x 2 block with p = (y - x) / 2, the root x + p + |z| comes first
    // when p > 0, the root x + p - |z| when p <= 0.
    struct Case {
        std::initializer_list<std::initializer_list<float>> a;
        float first, second;
    };
    const float root5 = std::sqrt(1.25f);
    const Case cases[] = {
        {{{2, 1}, {1, 2}}, 1, 3},                                          // p = 0
        {{{3, 1}, {1, 2}}, 2 + (0.5f + root5), 2 - 1 / (0.5f + root5)},    // p > 0
        {{{2, 1}, {1, 3}}, 3 + (-0.5f - root5), 3 - 1 / (-0.5f - root5)},  // p < 0
    };
    for (const Case& k : cases) {
        Unit u = Unit::From(k.a);
        float wr[3] = {NAN, NAN, NAN}, wi[3] = {NAN, NAN, NAN};
        kx::hqr(u.a(), 2, wr, wi);
        EXPECT_FLOAT_EQ(wr[1], k.first);
        EXPECT_FLOAT_EQ(wr[2], k.second);
        EXPECT_EQ(wi[1], 0.0f);
        EXPECT_EQ(wi[2], 0.0f);
    }
}

TEST_F(MatrixOpsTest, HqrGivesUpAfterThirtyIterationsAndLeavesTheRestUnset) {
    // Two blocks on which the double shifts stall: the first is done in exactly thirty
    // iterations, the second would need thirty-one.
    const std::vector<double> done_poly = {110, 30, -18, -3, 1};
    Unit done = Unit::From({{-1, -3, 2, 3}, {-3, 3, 1, 1}, {0, 2, 0, 2}, {0, 0, 3, 1}});
    std::vector<float> wr(5, NAN), wi(5, NAN);
    kx::hqr(done.a(), 4, wr.data(), wi.data());
    for (Complex r : Roots(Eigen{wr, wi})) EXPECT_LE(NewtonStep(done_poly, r), 1e-4) << r;
    EXPECT_EQ(CharacteristicPolynomial(ToDouble(std::array<std::array<float, 4>, 4>{
                  {{-1, -3, 2, 3}, {-3, 3, 1, 1}, {0, 2, 0, 2}, {0, 0, 3, 1}}})),
              done_poly);

    Unit stalled = Unit::From({{-2, 3, -1, 3}, {2, 1, 0, -1}, {0, 1, 3, 2}, {0, 0, -3, -3}});
    std::fill(wr.begin(), wr.end(), -7.0f);
    std::fill(wi.begin(), wi.end(), -7.0f);
    kx::hqr(stalled.a(), 4, wr.data(), wi.data());
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(wr[i], -7.0f) << i;
        EXPECT_EQ(wi[i], -7.0f) << i;
    }

    // A root split off below is kept; the block above never converges (a NaN is never
    // negligible) and its entries stay unset.
    Unit u = Unit::From({{NAN, 1, 2, 3}, {1, 2, 1, 1}, {0, 1, 3, 1}, {0, 0, 0, 4}});
    std::fill(wr.begin(), wr.end(), -7.0f);
    std::fill(wi.begin(), wi.end(), -7.0f);
    kx::hqr(u.a(), 4, wr.data(), wi.data());
    EXPECT_EQ(wr[4], 4.0f);
    EXPECT_EQ(wi[4], 0.0f);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(wr[i], -7.0f) << i;
        EXPECT_EQ(wi[i], -7.0f) << i;
    }
}

TEST_F(MatrixOpsTest, TheRowViewAddressesTheMatrixInPlace) {
    struct Case {
        std::int32_t nrl, nrh, ncl, nch;
    } cases[] = {{1, 5, 1, 5}, {0, 2, 0, 3}, {3, 4, 2, 6}, {1, 1, 1, 1}};
    for (const Case& k : cases) {
        const int rows = k.nrh - k.nrl + 1, cols = k.nch - k.ncl + 1;
        std::vector<float> data(static_cast<std::size_t>(rows * cols), 0.0f);
        float** b = kx::convert_matrix(data.data(), k.nrl, k.nrh, k.ncl, k.nch);
        ASSERT_NE(b, nullptr);
        for (int i = k.nrl; i <= k.nrh; ++i)
            for (int j = k.ncl; j <= k.nch; ++j) {
                EXPECT_EQ(&b[i][j],
                          &data[static_cast<std::size_t>((i - k.nrl) * cols + (j - k.ncl))]);
                b[i][j] = static_cast<float>(100 * i + j);
            }
        EXPECT_EQ(data.front(), static_cast<float>(100 * k.nrl + k.ncl));
        EXPECT_EQ(data.back(), static_cast<float>(100 * k.nrh + k.nch));
        kx::free_convert_matrix(b, k.nrl, k.nrh, k.ncl, k.nch);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(MatrixOpsTest, ARowViewThatCannotBeHadShutsTheProgramDown) {
    platform::fault::Arm(platform::fault::Point::Allocation, 0);
    Matrix5 m = kTable;
    EXPECT_EQ(kx::convert_matrix(&m[0][0], 1, 5, 1, 5), nullptr);
    EXPECT_TRUE(kx::FatalShutdownRequested());
    EXPECT_EQ(lines(), std::vector<std::string>{"Out of Memory"});
    kxtest::ExpectMessages(
        messages, {{"Allocation Error!", "Fatal Memory Exception", platform::MessageIcon::Error}});
    kx::free_convert_matrix(nullptr, 1, 5, 1, 5);
}

TEST_F(MatrixOpsTest, TheTestLeavesARateAndTheMatrixItWorkedOn) {
    kx::global_matrixopsstruct.request_secs = 1;
    EXPECT_EQ(kx::DoMatrixOps(), 0u);
    const double rate = kx::global_matrixopsstruct.iterspersec;
    EXPECT_TRUE(std::isfinite(rate));
    EXPECT_GT(rate, 0.0);
    EXPECT_NE(rate, 1234.5);
    EXPECT_FALSE(MatrixIs(kTable));
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(lines().empty());
}

class MatrixOpsWorkerFailureTest : public kxtest::PerCase<MatrixOpsTest, int> {};

TEST_P(MatrixOpsWorkerFailureTest, APassCountsFifteen) {
    // A pass whose worker cannot be created returns all bits set, which ends the timed
    // loop after that one pass: the rate is the pass's count over 4294967.295 s.
    const int failing_worker = GetParam();
    kx::SetMultiThreadedPasses(true);
    kx::global_matrixopsstruct.request_secs = 5;
    platform::fault::Arm(platform::fault::Point::ThreadCreation, failing_worker);
    kx::DoMatrixOps();
    EXPECT_EQ(kx::global_matrixopsstruct.iterspersec, 15.0 / kx::TicksToFracSecs(kx::kFailedPass));
    kxtest::ExpectMessages(
        messages, {{"Operation Failed!", "Thread Exception", platform::MessageIcon::Error}});
    // The workers created before the failure are dismissed without running a job.
    EXPECT_TRUE(MatrixIs(kTable)) << failing_worker;
    EXPECT_FALSE(kx::JobMutexPublished());
}

INSTANTIATE_TEST_SUITE_P(FailingWorker, MatrixOpsWorkerFailureTest, ::testing::Values(0, 3, 9));

// An allocation of a pass that cannot be had.
struct MissingMemory {
    int skip;  // successful allocations before the failing one
    const char* text;
    const char* what;
};
void PrintTo(const MissingMemory& c, std::ostream* out) {
    *out << c.what;
}

constexpr MissingMemory kMissingMemory[] = {
    {0, "Allocation Error1", "handle array"},
    {1, "Allocation Error2", "id array"},
    {2, "Allocation Error", "first vector of the first job"},
    {3, "Allocation Error", "second vector of the first job"},
    {4, "Allocation Error!", "row view of the first job"},
    {5, "Allocation Error", "first vector of the second job"},
};

class MatrixOpsMissingMemoryTest
    : public kxtest::PerCase<MatrixOpsTest, std::tuple<int, MissingMemory>> {};

TEST_P(MatrixOpsMissingMemoryTest, MemoryThatCannotBeHadTakesTheFatalPath) {
    const int mode = std::get<0>(GetParam());
    const MissingMemory& k = std::get<1>(GetParam());
    kx::SetMultiThreadedPasses(mode == 1);
    const Matrix5 expected = Replay(kTable, k.skip >= 5 ? 1 : 0);
    platform::fault::Arm(platform::fault::Point::Allocation, k.skip);
    const std::uint32_t ticks = kx::DoMatrixOpsIteration(10);
    SCOPED_TRACE(std::string(k.what) + (mode ? ", multi-threaded" : ", single-threaded"));
    if (k.skip < 2) {
        EXPECT_EQ(ticks, kx::kFailedPass);
    }
    EXPECT_TRUE(kx::FatalShutdownRequested());
    EXPECT_EQ(lines(), std::vector<std::string>{"Out of Memory"});
    kxtest::ExpectMessages(messages,
                           {{k.text, "Fatal Memory Exception", platform::MessageIcon::Error}});
    // No job goes on with missing memory, and none starts after the failure.
    EXPECT_TRUE(MatrixIs(expected));
    EXPECT_FALSE(kx::JobMutexPublished());
    // The next pass does not run at all.
    EXPECT_EQ(kx::DoMatrixOpsIteration(10), kx::kFailedPass);
}

INSTANTIATE_TEST_SUITE_P(Allocations, MatrixOpsMissingMemoryTest,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::ValuesIn(kMissingMemory)));

}  // namespace
