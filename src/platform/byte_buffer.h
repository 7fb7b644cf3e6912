// A buffer of bytes that are written before they are read: unlike a vector, it is not zeroed
// when made, which for the chunk buffers made per part costs more than the part itself.
#pragma once

#include <cstddef>
#include <memory>

namespace zizo {

class ByteBuffer {
 public:
  explicit ByteBuffer(size_t size)
      : data_(std::make_unique_for_overwrite<unsigned char[]>(size)), size_(size) {}

  unsigned char* data() { return data_.get(); }
  const unsigned char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  unsigned char& operator[](size_t at) { return data_[at]; }
  unsigned char operator[](size_t at) const { return data_[at]; }
  unsigned char* begin() { return data_.get(); }
  unsigned char* end() { return data_.get() + size_; }
  const unsigned char* begin() const { return data_.get(); }
  const unsigned char* end() const { return data_.get() + size_; }

 private:
  std::unique_ptr<unsigned char[]> data_;
  size_t size_;
};

}  // namespace zizo
