#pragma once
// Two-dimensional row-major buffer used by the raster algorithms for grey levels, labels,
// gradients and kernels. Element (r, c) lives at data[r * cols + c]; where a buffer mirrors an
// image, row r is that image's row r in the image's own storage order (nothing here flips).
//
// Cell counts are size_t throughout: a 100-megapixel label matrix of ints is 400 MB and the
// product rows * cols must never be formed in 32 bits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>

template <typename T>
class CArray2D {
  static_assert(std::is_arithmetic<T>::value, "CArray2D holds plain numbers, all zero bytes when zero");

 public:
  CArray2D() = default;

  // Allocates rows * cols zeroed elements and copies as many from source when it is given.
  CArray2D(int32_t rows, int32_t cols, const T* source = nullptr) { Assign(rows, cols, source); }

  CArray2D(const CArray2D& other) { Assign(other.rows, other.cols, other.data.get()); }

  CArray2D& operator=(const CArray2D& other) {
    if (this != &other) {
      Assign(other.rows, other.cols, other.data.get());
    }
    return *this;
  }

  CArray2D(CArray2D&& other) noexcept
      : data(std::move(other.data)), rows(other.rows), cols(other.cols) {
    other.rows = 0;
    other.cols = 0;
  }

  CArray2D& operator=(CArray2D&& other) noexcept {
    if (this != &other) {
      data = std::move(other.data);
      rows = other.rows;
      cols = other.cols;
      other.rows = 0;
      other.cols = 0;
    }
    return *this;
  }

  ~CArray2D() = default;

  // Drops the old contents and allocates rows * cols elements, all zero. A zero extent gives an
  // empty buffer that still reports the requested rows and cols. Negative extents raise
  // std::length_error; a count the address space cannot hold raises std::bad_alloc.
  void Resize(int32_t newRows, int32_t newCols) {
    if (newRows < 0 || newCols < 0) {
      throw std::length_error("CArray2D: negative extent");
    }
    const size_t count = CellCount(newRows, newCols);
    data.reset();
    rows = newRows;
    cols = newCols;
    if (count != 0) {
      // Zeroed by the allocator: a large block comes fresh from the system, already zero,
      // so its pages are first touched by whoever fills them (on every thread of a banded
      // pass) rather than by a fill on this one.
      data.reset(static_cast<T*>(std::calloc(count, sizeof(T))));
      if (!data) {
        throw std::bad_alloc();
      }
    }
  }

  // Resize, then copy rows * cols elements from source when it is given.
  void Assign(int32_t newRows, int32_t newCols, const T* source) {
    Resize(newRows, newCols);
    if (source != nullptr && data) {
      std::memcpy(data.get(), source, Size() * sizeof(T));
    }
  }

  void Fill(T value) {
    if (data) {
      std::fill(data.get(), data.get() + Size(), value);
    }
  }

  // Unchecked row access: the caller keeps r within 0 .. rows-1.
  T* Row(int32_t r) { return data.get() + static_cast<size_t>(r) * static_cast<size_t>(cols); }
  const T* Row(int32_t r) const {
    return data.get() + static_cast<size_t>(r) * static_cast<size_t>(cols);
  }

  T& operator()(int32_t r, int32_t c) { return Row(r)[c]; }
  const T& operator()(int32_t r, int32_t c) const { return Row(r)[c]; }

  T* Data() { return data.get(); }
  const T* Data() const { return data.get(); }
  T* GetData() { return data.get(); }
  const T* GetData() const { return data.get(); }

  int32_t GetRows() const { return rows; }
  int32_t GetCols() const { return cols; }
  // Number of elements held (0 when empty).
  size_t Size() const { return data ? CellCount(rows, cols) : 0; }
  bool IsEmpty() const { return !data; }

 private:
  static size_t CellCount(int32_t r, int32_t c) {
    const size_t nr = static_cast<size_t>(r);
    const size_t nc = static_cast<size_t>(c);
    const size_t limit = std::numeric_limits<ptrdiff_t>::max() / sizeof(T);
    if (nc != 0 && nr > limit / nc) {
      throw std::bad_alloc();
    }
    return nr * nc;
  }

  struct FreeCells {
    void operator()(T* cells) const noexcept { std::free(cells); }
  };
  std::unique_ptr<T[], FreeCells> data;
  int32_t rows = 0;
  int32_t cols = 0;
};

using CByteArray2D = CArray2D<uint8_t>;
using CShortArray2D = CArray2D<int16_t>;
using CIntArray2D = CArray2D<int32_t>;
using CFloatArray2D = CArray2D<float>;
using CDoubleArray2D = CArray2D<double>;
