// The statistics of the confidence harness: mean, standard error and the 95 %
// half-interval of five kept scores, and the rule that lets a new score replace one.
#pragma once

namespace kx {

// iscore 1: the mean is scores[0] and the errors are 0; otherwise over five scores.
void calc_confidence(const double scores[5], double* c_half_interval, double* smean, double* sdev,
                     int iscore);
// Replaces the kept score whose replacement by newscore lowers the standard error most
// (the earliest on a tie); returns -1 when one was replaced, 0 when none.
int seek_confidence(double scores[5], double newscore, double* c_half_interval, double* smean,
                    double* sdev, int iscore);

}  // namespace kx
