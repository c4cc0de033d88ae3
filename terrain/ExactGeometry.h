#pragma once

// Exact numbers and points of the terrain arrangement, and the conversions and tests on
// numbers that the geometry steps share. This header brings in CGAL: include it only from
// the terrain analysis's own sources (built with CGAL's flags), never from a header that the
// bot includes.

#include <CGAL/config.h>
#include <CGAL/Filtered_kernel.h>
#include <CGAL/Lazy_exact_nt.h>
#include <CGAL/Simple_cartesian.h>
#ifdef CGAL_USE_GMP
#include <CGAL/Gmpq.h>
#else
#include <CGAL/Exact_rational.h>
#endif

namespace ZEMT {

// The exact rationals: GMP's where CGAL uses GMP, CGAL's Boost.Multiprecision rationals where
// it does not (no GMP for the target, or CGAL_NO_GMP=1).
#ifdef CGAL_USE_GMP
using ExactRational = CGAL::Gmpq;
#else
using ExactRational = CGAL::Exact_rational;
#endif

// Rationals evaluated lazily: an interval approximation first, the exact value on demand.
using ExactNumber = CGAL::Lazy_exact_nt<ExactRational>;
using ExactKernel = CGAL::Filtered_kernel<CGAL::Simple_cartesian<ExactNumber>>;
// A point in walk tiles.
using ExactPoint = ExactKernel::Point_2;
using ExactSegment = ExactKernel::Segment_2;

// The order of containers keyed by exact points: x first, then y, compared exactly.
struct ExactPointLess {
  bool operator()(const ExactPoint& a, const ExactPoint& b) const {
    return CGAL::compare_xy(a, b) == CGAL::SMALLER;
  }
};

// x itself.
double toDouble(double x);
// The midpoint of x's current interval approximation, which is not refined.
double toDouble(const ExactNumber& x);

// x + 1.0 > x: false for infinities, NaN and magnitudes where adding 1 changes nothing.
bool isFiniteValue(double x);
// x < x + 1, decided exactly.
bool isFiniteValue(const ExactNumber& x);

// Integer line ends up to this magnitude (walk tiles: every map's) give lines whose
// coefficients, and the products of them a projection takes, are exact doubles.
inline constexpr double kLargestExactLineCoordinate = 4096.0;

// The projection of p onto the whole line through (ax, ay) and (bx, by), two distinct points:
// the numbers that ExactKernel::Line_2(a, b).projection(p) makes, with the same approximations
// and exact values. For integer ends up to kLargestExactLineCoordinate the line's coefficients
// become constants; CGAL's construction evaluates two of them exactly only to tell a
// horizontal or a vertical line.
ExactPoint projectOntoLine(double ax, double ay, double bx, double by, const ExactPoint& p);

// Euclidean distance of two points: the square root of their exact squared distance read
// as a double with toDouble (no refinement). Used while the Voronoi pieces are read.
double pointDistance(const ExactPoint& p, const ExactPoint& q);
// The same, reading the squared distance with the number type's own conversion, which
// refines the value when its interval is too wide for a close double. Used by the node passes.
double pointDistanceRefined(const ExactPoint& p, const ExactPoint& q);

}  // namespace ZEMT
