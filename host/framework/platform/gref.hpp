#pragma once
// An owning reference to a GObject: dropped with its owner on every way out, exceptions included,
// so no path through the code has to remember g_object_unref.
#include <glib-object.h>

#include <utility>

namespace mb {

template <class T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller owns (what the *_new functions answer).
  explicit GRef(T* object) noexcept : object_(object) {}
  // Takes a reference of its own to an object someone else holds.
  static GRef ref(T* object) { return GRef(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }

  GRef(GRef&& other) noexcept : object_(other.release()) {}
  GRef& operator=(GRef&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  ~GRef() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Hands the reference over; this one then holds none.
  T* release() noexcept { return std::exchange(object_, nullptr); }
  // Drops what is held and holds `object` (a reference the caller owned) instead.
  void reset(T* object = nullptr) noexcept {
    if (T* old = std::exchange(object_, object)) g_object_unref(old);
  }

 private:
  T* object_ = nullptr;
};

}  // namespace mb
