#include "main/kernels/fourier_integration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/support.h"
#include "platform/processor_info.h"
#include "support/engine_fixture.h"

namespace {

constexpr float kTwoPi = 6.2831855f;  // the job's w

// A fine composite Simpson rule in extended precision.
long double Simpson(const std::function<long double(long double)>& f, long double a, long double b,
                    int intervals = 20000) {
    const long double h = (b - a) / intervals;
    long double sum = f(a) + f(b);
    for (int i = 1; i < intervals; ++i) sum += f(a + i * h) * (i % 2 ? 4.0L : 2.0L);
    return sum * h / 3.0L;
}

struct Integrals {
    long double cos_part;
    long double sin_part;
};

Integrals Direct(const std::function<long double(long double)>& h, long double a, long double b,
                 long double w) {
    return {Simpson([&](long double x) { return h(x) * std::cos(w * x); }, a, b),
            Simpson([&](long double x) { return h(x) * std::sin(w * x); }, a, b)};
}

long double TestIntegrand(long double x) {
    return std::cos(2.0L * x + 4.0L);
}

// Integrands that count their evaluations; each is a function of its own, so each one
// finds the transform table filled for another integrand.
std::atomic<int> g_evaluations{0};
float CountedA(float x) {
    ++g_evaluations;
    return static_cast<float>(std::cos(2.0 * x + 4.0));
}
float CountedB(float x) {
    ++g_evaluations;
    return static_cast<float>(std::cos(2.0 * x + 4.0));
}
float CountedE(float x) {
    ++g_evaluations;
    return static_cast<float>(std::cos(0.7 * x) * x);
}
float CountedD(float x) {
    ++g_evaluations;
    return static_cast<float>(std::exp(-0.3 * x));
}

class FourierIntegrationTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetPassProcessors(platform::ProcessorCount());
        kx::global_fourierstruct = {};
        kx::global_fourierstruct.arraysize = 10;
        kx::global_fourierstruct.request_secs = 0;  // one timed pass
        kx::global_fourierstruct.fflops = 1234.5;
        kx::SetIntegrandCoefficients({2.0f, 4.0f});
    }

    // True when `work` takes exactly `count` blocks of work memory: with the allocation
    // after the count armed to fail, the work shows no box and the next one fails.
    bool AllocatesExactly(int count, const std::function<void()>& work) {
        platform::fault::Arm(platform::fault::Point::Allocation, count);
        work();
        const bool clean = messages.messages().empty() && !kx::FatalShutdownRequested();
        int error = 0;
        void* next = kx::AllocateMemory(1, &error);
        platform::fault::DisarmAll();
        if (next) kx::FreeMemory(next, &error);
        kx::szGreeting().Clear();  // the probe's "Out of Memory"
        return clean && next == nullptr;
    }
};

// ---- closed forms and the integrand ----

TEST_F(FourierIntegrationTest, TheIntegrandIsCosOfFrequencyTimesXPlusPhase) {
    for (float x : {0.0f, 0.5f, 1.25f, 5.0f})
        EXPECT_FLOAT_EQ(kx::coscxd(x), std::cos(2.0 * x + 4.0)) << x;
    kx::SetIntegrandCoefficients({0.5f, -1.0f});
    EXPECT_FLOAT_EQ(kx::coscxd(2.0f), std::cos(0.0));
}

TEST_F(FourierIntegrationTest, ClosedFormsMatchDirectIntegration) {
    const struct {
        float w, a, b;
    } cases[] = {{kTwoPi, 0, 5}, {1.0f, 0, 5}, {3.5f, 0, 5},
                 {10.0f, 0, 5},  {0.3f, 0, 5}, {kTwoPi, 1, 2.5f}};
    for (auto c : cases) {
        float cans = 0, sans = 0;
        kx::getans(c.w, c.a, c.b, &cans, &sans);
        const Integrals direct = Direct(TestIntegrand, c.a, c.b, c.w);
        EXPECT_NEAR(cans, direct.cos_part, 2e-6) << c.w << " [" << c.a << ", " << c.b << "]";
        EXPECT_NEAR(sans, direct.sin_part, 2e-6) << c.w << " [" << c.a << ", " << c.b << "]";
    }
}

// ---- dftint against direct integration ----

TEST_F(FourierIntegrationTest, TheJobsIntegralsMatchDirectIntegration) {
    float cosint = 0, sinint = 0, cans = 0, sans = 0;
    kx::dftint(kx::coscxd, 0.0f, 5.0f, kTwoPi, &cosint, &sinint);
    kx::getans(kTwoPi, 0.0f, 5.0f, &cans, &sans);
    const Integrals direct = Direct(TestIntegrand, 0, 5, kTwoPi);
    EXPECT_NEAR(cosint, direct.cos_part, 5e-6);
    EXPECT_NEAR(sinint, direct.sin_part, 5e-6);
    EXPECT_NEAR(cosint, cans, 5e-6);
    EXPECT_NEAR(sinint, sans, 5e-6);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(FourierIntegrationTest, TheTestIntegrandMatchesDirectIntegrationOverTheWholeCorrectedRange) {
    // theta = w * 5/64: series below 0.05, closed forms above, up to 3.01416.
    for (float w : {0.05f, 0.3f, 0.6f, 0.65f, 2.0f, kTwoPi, 12.0f, 25.0f, 38.5f}) {
        float cosint = 0, sinint = 0;
        kx::dftint(kx::coscxd, 0.0f, 5.0f, w, &cosint, &sinint);
        const Integrals direct = Direct(TestIntegrand, 0, 5, w);
        // Off the table's grid the interpolated sum adds its own small error.
        EXPECT_NEAR(cosint, direct.cos_part, 5e-5) << "w " << w;
        EXPECT_NEAR(sinint, direct.sin_part, 5e-5) << "w " << w;
    }
}

// Cubic interpolation of the samples is exact for a cubic, and at a frequency on the
// transform's grid the interpolated sum is a table value: what remains is rounding.
float Cubic(float x) {
    return 0.5f - 1.5f * x + 0.75f * x * x - 0.125f * x * x * x;
}
long double CubicExact(long double x) {
    return 0.5L - 1.5L * x + 0.75L * x * x - 0.125L * x * x * x;
}
float Square(float x) {
    return x * x;
}
float Line(float x) {
    return 2.0f * x - 3.0f;
}
float One(float) {
    return 1.0f;
}

TEST_F(FourierIntegrationTest, EndpointCorrectionsMakeTheRuleExactForCubics) {
    const struct {
        float (*f)(float);
        long double (*exact)(long double);
        const char* name;
    } integrands[] = {
        {Cubic, CubicExact, "cubic"},
        {Square, [](long double x) { return x * x; }, "square"},
        {Line, [](long double x) { return 2.0L * x - 3.0L; }, "line"},
        {One, [](long double) { return 1.0L; }, "one"},
    };
    const struct { float a, b; } intervals[] = {{0.0f, 5.0f}, {1.0f, 3.0f}};
    // Grid frequencies k * 2*pi / (1024 * delta): theta 0.006 and 0.049 (series), 0.055,
    // 0.49, 1.84 and 2.95 (closed forms).
    for (auto iv : intervals) {
        const double delta = (iv.b - iv.a) / 64.0;
        for (int k : {1, 8, 9, 80, 300, 480}) {
            const float w = static_cast<float>(k * 6.283185307179586 / (1024.0 * delta));
            for (auto f : integrands) {
                float cosint = 0, sinint = 0;
                kx::dftint(f.f, iv.a, iv.b, w, &cosint, &sinint);
                const Integrals direct = Direct(f.exact, iv.a, iv.b, w);
                // Single-precision rounding, in proportion to the samples' size.
                long double largest = 0;
                for (int j = 0; j <= 64; ++j)
                    largest =
                        std::max(largest, std::fabs(f.exact(iv.a + j * (iv.b - iv.a) / 64.0L)));
                const double tol = 2e-7 * static_cast<double>(largest) * (iv.b - iv.a);
                EXPECT_NEAR(cosint, direct.cos_part, tol)
                    << f.name << " k " << k << " [" << iv.a << ", " << iv.b << "]";
                EXPECT_NEAR(sinint, direct.sin_part, tol)
                    << f.name << " k " << k << " [" << iv.a << ", " << iv.b << "]";
            }
        }
    }
}

// ---- dftcor ----

struct Corrections {
    float corre = -99.0f, corim = -99.0f, corfac = -99.0f;
};

Corrections Dftcor(float w, float delta, float a, float b, const float* endpts) {
    Corrections c;
    kx::dftcor(w, delta, a, b, endpts, &c.corre, &c.corim, &c.corfac);
    return c;
}

TEST_F(FourierIntegrationTest, DftcorRefusesOutsideItsRangeAndLeavesItsOutputs) {
    const float endpts[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        float w, delta, a, b;
        bool refused;
    } cases[] = {
        {1.0f, 0.1f, 0.0f, 6.4f, false},   // theta 0.1
        {1.0f, 0.1f, 2.0f, 2.0f, true},    // a = b
        {1.0f, 0.1f, 3.0f, 2.0f, true},    // a > b
        {-1.0f, 0.1f, 0.0f, 6.4f, true},   // theta < 0
        {30.2f, 0.1f, 0.0f, 6.4f, true},   // theta 3.02
        {30.1f, 0.1f, 0.0f, 6.4f, false},  // theta 3.01
        {0.0f, 0.1f, 0.0f, 6.4f, false},   // theta 0: the series
    };
    for (auto c : cases) {
        Corrections got = Dftcor(c.w, c.delta, c.a, c.b, endpts);
        if (c.refused) {
            EXPECT_EQ(got.corre, -99.0f) << c.w << " " << c.a << " " << c.b;
            EXPECT_EQ(got.corim, -99.0f);
            EXPECT_EQ(got.corfac, -99.0f);
        } else {
            EXPECT_NE(got.corfac, -99.0f) << c.w;
            EXPECT_TRUE(std::isfinite(got.corre) && std::isfinite(got.corim)) << c.w;
        }
    }
}

TEST_F(FourierIntegrationTest, AtThetaZeroTheWeightsAreThoseOfTheCubicEndRule) {
    // Each endpoint sample alone, at theta = 0 (w = 0): corfac 1 and the left weights
    // -2/3, 7/24, -1/6, 1/24, the same on the right.
    const float weights[4] = {-2.0f / 3.0f, 7.0f / 24.0f, -1.0f / 6.0f, 1.0f / 24.0f};
    for (int j = 1; j <= 8; ++j) {
        float endpts[9] = {};
        endpts[j] = 1.0f;
        Corrections got = Dftcor(0.0f, 0.1f, 0.0f, 6.4f, endpts);
        EXPECT_FLOAT_EQ(got.corfac, 1.0f);
        EXPECT_FLOAT_EQ(got.corre, weights[j <= 4 ? j - 1 : 8 - j]) << j;
        EXPECT_FLOAT_EQ(got.corim, 0.0f) << j;
    }
}

TEST_F(FourierIntegrationTest, SeriesAndClosedFormsMeetWhereOneTakesOverFromTheOther) {
    // delta 1/64: w 3.2 is theta 0.05. Each endpoint sample alone, and b - a chosen so
    // that the right end's phase is 1.
    const float delta = 1.0f / 64.0f;
    for (int j = 1; j <= 8; ++j) {
        float endpts[9] = {};
        endpts[j] = 1.0f;
        const float below_w = std::nextafter(3.2f, 0.0f);
        const float above_w = std::nextafter(3.2f, 10.0f);
        Corrections below = Dftcor(below_w, delta, 0.0f, 6.2831855f / below_w, endpts);
        Corrections above = Dftcor(above_w, delta, 0.0f, 6.2831855f / above_w, endpts);
        ASSERT_LT(static_cast<double>(below_w) * delta, 0.05);
        ASSERT_GT(static_cast<double>(above_w) * delta, 0.05);
        EXPECT_NEAR(below.corfac, above.corfac, 1e-6) << j;
        EXPECT_NEAR(below.corre, above.corre, 1e-6) << j;
        EXPECT_NEAR(below.corim, above.corim, 1e-6) << j;
    }
}

// ---- polint ----

TEST_F(FourierIntegrationTest, PolintReproducesAQuinticThroughSixPoints) {
    auto p = [](long double x) {
        const long double t = x - 81.0L;
        return 0.3L + t * (0.5L + t * (-0.2L + t * (0.05L + t * (0.01L - 0.002L * t))));
    };
    float xa[7], ya[7];
    for (int i = 1; i <= 6; ++i) {
        xa[i] = static_cast<float>(78 + i);
        ya[i] = static_cast<float>(p(xa[i]));
    }
    for (float x : {79.0f, 80.4f, 81.0f, 81.5f, 83.9f, 84.0f}) {
        float y = 0, dy = 0;
        kx::polint(xa, ya, 6, x, &y, &dy);
        EXPECT_NEAR(y, p(x), 2e-5) << x;
    }
}

TEST_F(FourierIntegrationTest, PolintCases) {
    const struct {
        const char* name;
        std::vector<float> xa, ya;  // unit offset: element 0 unused
        float x;
        float y, dy;
    } cases[] = {
        // At a node the node's value comes back.
        {"node", {0, 1, 2, 3, 4}, {0, 5, -1, 7, 2}, 3.0f, 7.0f, 0.0f},
        // Halfway between two points the first is the nearest: the correction is +half.
        {"tie takes the first", {0, 1, 2}, {0, 10, 14}, 1.5f, 12.0f, 2.0f},
        {"one point", {0, 4}, {0, 9}, 100.0f, 9.0f, 0.0f},
        // Two equal abscissae stop the scheme with the nearest value alone.
        {"equal abscissae", {0, 2, 2, 5}, {0, 1, 3, 8}, 1.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        float y = -99, dy = -99;
        kx::polint(c.xa.data(), c.ya.data(), static_cast<int>(c.xa.size() - 1), c.x, &y, &dy);
        EXPECT_FLOAT_EQ(y, c.y) << c.name;
        EXPECT_FLOAT_EQ(dy, c.dy) << c.name;
    }
    EXPECT_TRUE(messages.messages().empty());
}

constexpr float kPolintXa[4] = {0, 1, 2, 3}, kPolintYa[4] = {0, 1, 4, 9};

TEST_F(FourierIntegrationTest, PolintTakesTwoVectors) {
    float y = 0, dy = 0;
    EXPECT_TRUE(AllocatesExactly(2, [&] { kx::polint(kPolintXa, kPolintYa, 3, 1.5f, &y, &dy); }));
    EXPECT_FLOAT_EQ(y, 2.25f);
}

class PolintVectorTest : public kxtest::PerCase<FourierIntegrationTest, int> {};

TEST_P(PolintVectorTest, PolintStopsWithoutEitherOfItsVectors) {
    platform::fault::Arm(platform::fault::Point::Allocation, GetParam(), 1000);
    float y = -99.0f, dy = -99.0f;
    kx::polint(kPolintXa, kPolintYa, 3, 1.5f, &y, &dy);
    EXPECT_EQ(y, -99.0f);
    EXPECT_TRUE(kx::FatalShutdownRequested());
    kxtest::ExpectMessages(
        messages, {{"Allocation Error", "Fatal Memory Exception", platform::MessageIcon::Error}});
}

INSTANTIATE_TEST_SUITE_P(MissingVector, PolintVectorTest, ::testing::Range(0, 2));

// ---- the table and the interpolation points ----

TEST_F(FourierIntegrationTest, TheJobsFrequencySitsOnTablePoint81) {
    const float en = kx::TableAbscissa(kTwoPi, 5.0f / 64.0f);
    EXPECT_EQ(en, 81.0f);
    EXPECT_EQ(kx::FirstTablePoint(en), 79);
}

TEST_F(FourierIntegrationTest, TheFirstInterpolationPointStaysWithinTheTable) {
    const struct {
        float en;
        std::int32_t first;
    } cases[] = {
        {81.0f, 79},
        {81.7f, 79},
        {3.99f, 1},
        {4.0f, 2},
        {0.5f, 1},
        {-1e6f, 1},
        {508.9f, 506},
        {509.0f, 507},
        {1e9f, 507},
        {std::numeric_limits<float>::infinity(), 507},
        {-std::numeric_limits<float>::infinity(), 1},
        {std::numeric_limits<float>::quiet_NaN(), 1},
    };
    for (auto c : cases) EXPECT_EQ(kx::FirstTablePoint(c.en), c.first) << c.en;
}

// Leaves the table filled for the job's integrand, whatever ran before in this process.
void FillTableForTheJob() {
    float c = 0, s = 0;
    kx::dftint(kx::coscxd, 0.0f, 5.0f, kTwoPi, &c, &s);
}

TEST_F(FourierIntegrationTest, TheTableIsFilledOnceAndReusedForTheSameIntervalAndIntegrand) {
    FillTableForTheJob();
    g_evaluations = 0;
    float c1 = 0, s1 = 0, c2 = 1, s2 = 1;
    kx::dftint(CountedA, 0.0f, 5.0f, kTwoPi, &c1, &s1);
    EXPECT_EQ(g_evaluations, 65);
    kx::dftint(CountedA, 0.0f, 5.0f, kTwoPi, &c2, &s2);
    EXPECT_EQ(g_evaluations, 65);
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(s1, s2);
    // Another frequency reads the same table.
    kx::dftint(CountedA, 0.0f, 5.0f, 3.0f, &c2, &s2);
    EXPECT_EQ(g_evaluations, 65);
}

TEST_F(FourierIntegrationTest, AnotherIntervalOrIntegrandRefillsTheTable) {
    FillTableForTheJob();
    g_evaluations = 0;
    float first_c = 0, first_s = 0, c = 0, s = 0;
    kx::dftint(CountedA, 0.0f, 5.0f, kTwoPi, &first_c, &first_s);
    EXPECT_EQ(g_evaluations, 65);

    kx::dftint(CountedA, 1.0f, 3.0f, kTwoPi, &c, &s);  // another a and b
    EXPECT_EQ(g_evaluations, 130);
    const Integrals other = Direct(TestIntegrand, 1, 3, kTwoPi);
    EXPECT_NEAR(c, other.cos_part, 2e-5);
    EXPECT_NEAR(s, other.sin_part, 2e-5);

    kx::dftint(CountedA, 1.0f, 4.0f, kTwoPi, &c, &s);  // another b only
    EXPECT_EQ(g_evaluations, 195);

    kx::dftint(CountedA, 0.0f, 5.0f, kTwoPi, &c, &s);  // back to the first interval
    EXPECT_EQ(g_evaluations, 260);
    EXPECT_EQ(c, first_c);
    EXPECT_EQ(s, first_s);

    kx::dftint(CountedB, 0.0f, 5.0f, kTwoPi, &c, &s);  // the same values, another function
    EXPECT_EQ(g_evaluations, 325);
    EXPECT_EQ(c, first_c);
    EXPECT_EQ(s, first_s);
}

TEST_F(FourierIntegrationTest, SeveralFirstCallsAtOnceFillTheTableOnceAndAgree) {
    // Every thread's first call finds the table filled for another integrand.
    FillTableForTheJob();
    constexpr int kThreads = 12;
    g_evaluations = 0;
    std::latch start(kThreads);
    std::vector<float> c(kThreads), s(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int repeat = 0; repeat < 20; ++repeat)
                kx::dftint(CountedE, 0.0f, 5.0f, kTwoPi, &c[t], &s[t]);
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(g_evaluations, 65);
    float single_c = 0, single_s = 0;
    kx::dftint(CountedE, 0.0f, 5.0f, kTwoPi, &single_c, &single_s);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(c[t], single_c) << t;
        EXPECT_EQ(s[t], single_s) << t;
    }
}

TEST_F(FourierIntegrationTest, CallsForTwoIntervalsAtOnceEachGetTheirOwnIntegrals) {
    // Threads that keep refilling the table for one interval or the other must never
    // read a half-written table or the other interval's transform.
    float ref_c[2], ref_s[2];
    const float b[2] = {5.0f, 3.0f};
    for (int i = 0; i < 2; ++i) kx::dftint(CountedD, 0.0f, b[i], 4.0f, &ref_c[i], &ref_s[i]);

    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int repeat = 0; repeat < 200; ++repeat) {
                const int i = (t + repeat) % 2;
                float c = 0, s = 0;
                kx::dftint(CountedD, 0.0f, b[i], 4.0f, &c, &s);
                if (c != ref_c[i] || s != ref_s[i]) ++mismatches;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(FourierIntegrationTest, ADftintCallTakesSevenVectors) {
    float c = 0, s = 0;
    kx::dftint(kx::coscxd, 0.0f, 5.0f, kTwoPi, &c, &s);  // fill the table first
    // Three of its own, two for each polint.
    EXPECT_TRUE(AllocatesExactly(7, [&] { kx::dftint(kx::coscxd, 0.0f, 5.0f, kTwoPi, &c, &s); }));
}

class DftintVectorTest : public kxtest::PerCase<FourierIntegrationTest, int> {};

TEST_P(DftintVectorTest, ADftintVectorThatCannotBeHadLeavesTheResultsAlone) {
    float c = 0, s = 0;
    kx::dftint(kx::coscxd, 0.0f, 5.0f, kTwoPi, &c, &s);
    const int missing = GetParam();
    platform::fault::Arm(platform::fault::Point::Allocation, missing, 1000);
    c = s = -99.0f;
    kx::dftint(kx::coscxd, 0.0f, 5.0f, kTwoPi, &c, &s);
    EXPECT_EQ(c, -99.0f) << missing;
    EXPECT_EQ(s, -99.0f) << missing;
    EXPECT_TRUE(kx::FatalShutdownRequested());
    // dftint and its polint calls stop at the first missing vector.
    kxtest::ExpectMessages(
        messages, {{"Allocation Error", "Fatal Memory Exception", platform::MessageIcon::Error}});
}

INSTANTIATE_TEST_SUITE_P(MissingVector, DftintVectorTest, ::testing::Range(0, 7));

// ---- the job, the pass and the test ----

TEST_F(FourierIntegrationTest, AJobSetsTheCoefficientsAndMakes125DftintCalls) {
    kx::SetIntegrandCoefficients({7.0f, -1.0f});
    EXPECT_EQ(kx::DoFourierIntegral(), 0);  // fills the table for the job's interval
    EXPECT_EQ(kx::CurrentIntegrandCoefficients().frequency, 2.0f);
    EXPECT_EQ(kx::CurrentIntegrandCoefficients().phase, 4.0f);
    EXPECT_TRUE(AllocatesExactly(125 * 7, [] { EXPECT_EQ(kx::DoFourierIntegral(), 0); }));
}

TEST_F(FourierIntegrationTest, APassOfTenJobsMakes1250DftintCallsInEitherMode) {
    kx::DoFourierIntegral();
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        std::uint32_t ticks = 0;
        EXPECT_TRUE(AllocatesExactly(2 + 1250 * 7, [&] { ticks = kx::DoFPUTransIteration(10); }))
            << "mode " << mode;
        EXPECT_NE(ticks, kx::kFailedPass);
    }
}

TEST_F(FourierIntegrationTest, OneTimedPassGivesAFiniteRateAndKeepsTheJobCount) {
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        kx::global_fourierstruct.fflops = 1234.5;
        kx::global_fourierstruct.arraysize = 3;  // a pass of several milliseconds
        EXPECT_EQ(kx::DoFourier(), 0u);
        EXPECT_GT(kx::global_fourierstruct.fflops, 0.0) << mode;
        EXPECT_TRUE(std::isfinite(kx::global_fourierstruct.fflops)) << mode;
        EXPECT_NE(kx::global_fourierstruct.fflops, 1234.5) << mode;
        EXPECT_EQ(kx::global_fourierstruct.arraysize, 3u);
    }
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(lines().empty());
}

class FourierIntegrationModeTest : public kxtest::PerCase<FourierIntegrationTest, int> {};

TEST_P(FourierIntegrationModeTest, AMissingVectorDuringTheRunEndsItWithoutARate) {
    kx::DoFourierIntegral();
    const int mode = GetParam();
    kx::SetMultiThreadedPasses(mode == 1);
    kx::global_fourierstruct.request_secs = 5;
    // The handle and id arrays, two jobs, then a vector in the third, for good.
    platform::fault::Arm(platform::fault::Point::Allocation, 2 + 2 * 875 + 40, 1000000);
    kx::DoFourier();
    EXPECT_TRUE(kx::FatalShutdownRequested());
    EXPECT_EQ(kx::global_fourierstruct.fflops, 1234.5);
    // A job stops at its first failed call, and a job that starts after the fatal
    // request does nothing: one box on one thread, at most one per job when the ten
    // run at once.
    kxtest::ExpectFatalVectorBoxes(messages, mode == 1, 10);
}

INSTANTIATE_TEST_SUITE_P(Modes, FourierIntegrationModeTest, ::testing::Values(0, 1),
                         kxtest::ModeName);

}  // namespace
