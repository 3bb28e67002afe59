#pragma once
// A two-dimensional model field with a one-entry border on every side.
//
// Width W and height R give (W + 2)·(R + 2) doubles stored row by row; element (c, r)
// lies at offset c + r·(W + 2), so the column index runs fastest. The interior is
// c = 1..W, r = 1..R; column 0, column W + 1, row 0 and row R + 1 are the border.
#include <cstddef>
#include <vector>

struct GridArray {
    int width = 0;   // W: interior columns
    int height = 0;  // R: interior rows
    std::vector<double> data;

    // Row stride in doubles.
    int stride() const { return width + 2; }

    double& operator()(int c, int r) { return data[static_cast<std::size_t>(c + r * (width + 2))]; }
    double operator()(int c, int r) const { return data[static_cast<std::size_t>(c + r * (width + 2))]; }

    // Start of row r, so that row(r)[c] is element (c, r): used where a loop walks one row.
    double* row(int r) { return data.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width + 2); }
    const double* row(int r) const {
        return data.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width + 2);
    }

    bool empty() const { return data.empty(); }
};

// Number of doubles that a W × R grid occupies, border included; computed in 64 bits so
// that a storage estimate never overflows.
inline std::size_t grid_doubles(long long w, long long r) { return static_cast<std::size_t>((w + 2) * (r + 2)); }

// Storage for a W × R grid. The entries start at 0.0 (the model defines every entry it
// reads before reading it; zero keeps a forgotten entry reproducible).
inline GridArray alloc_grid(int w, int r) {
    GridArray g;
    g.width = w;
    g.height = r;
    g.data.assign(grid_doubles(w, r), 0.0);
    return g;
}

// Releases a grid's storage.
inline void free_grid(GridArray& g) {
    g.data.clear();
    g.data.shrink_to_fit();
    g.width = 0;
    g.height = 0;
}
