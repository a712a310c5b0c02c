/*
 * Judges how far five scores spread around their mean, and tries a new score in each place to see
 * whether it narrows that spread.
 */
#include "main/engine/confidence.h"

#include <cmath>

namespace kx {

void calc_confidence(const double scores[5], double* c_half_interval, double* smean, double* sdev,
                     int iscore) {
    if (iscore == 1) {
        *smean = scores[0];
        *sdev = scores[0] - *smean;
        *c_half_interval = 2.776 * *sdev;
        return;
    }
    *smean = (scores[0] + scores[1] + scores[2] + scores[3] + scores[4]) * 0.2;
    // Scores 1 to 5 give mean 3, sum 10, sdev sqrt(2.5) / sqrt(5) = 0.707 and a half-interval of
    // about 1.96.
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) sum += (scores[i] - *smean) * (scores[i] - *smean);
    *sdev = std::sqrt(sum * 0.25) / std::sqrt(5.0);
    *c_half_interval = 2.776 * *sdev;
}

int seek_confidence(double scores[5], double newscore, double* c_half_interval, double* smean,
                    double* sdev, int iscore) {
    calc_confidence(scores, c_half_interval, smean, sdev, iscore);
    double sdev_to_beat = *sdev;
    int is_beaten = -1;
    for (int i = 0; i < 5; ++i) {
        double kept = scores[i];
        scores[i] = newscore;
        // The outputs end up holding the last trial's figures, not the chosen set's, so the caller
        // must calculate again after a replacement.
        calc_confidence(scores, c_half_interval, smean, sdev, iscore);
        scores[i] = kept;
        if (sdev_to_beat > *sdev) {
            is_beaten = i;
            sdev_to_beat = *sdev;
        }
    }
    if (is_beaten == -1) return 0;
    scores[is_beaten] = newscore;
    return -1;
}

}  // namespace kx
