#pragma once

/// The arithmetic that turns the four wall sums of a step into the four wall
/// feeds, shared by the reference step and the fast step. Left and right are
/// indexed by the order m (Y entries), top and bottom by the order n (X
/// entries); the bilinear feeds read all four sums up to max(X, Y), so the
/// entries beyond a sum's own orders must be 0.
namespace wallfeeds {

struct Walls {
    double* sumLeft;
    double* sumRight;
    double* sumTop;
    double* sumBottom;
    double* feedLeft;
    double* feedRight;
    double* feedTop;
    double* feedBottom;
    const double* coefLeft;
    const double* coefRight;
    const double* coefTop;
    const double* coefBottom;
    int ordersX; // X
    int ordersY; // Y
};

/// Feeds of the impulse-invariant update: sum times coefficient, order 0
/// doubled, and the means taken out so the corners are not fed twice.
void impulseInvariant(const Walls& walls);

/// Feeds of the bilinear update by its double loop over the orders, in
/// O(X·Y); scales the sums by their coefficients in place.
void bilinearDoubleLoop(const Walls& walls);

/// The same feeds in O(X + Y), the double loop summed in closed form.
void bilinearDirect(const Walls& walls);

} // namespace wallfeeds
