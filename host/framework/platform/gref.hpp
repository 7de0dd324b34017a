#pragma once
// The one way the host owns what GLib hands over: a GObject reference in a GRef, any other value
// (strings, byte arrays, errors, variants, bytes, URIs) in a GOwned. Either is given up with its
// owner on every way out, exceptions included, so no path through the code frees by hand, and a
// copy that throws (a std::string made from the value) leaks nothing.
#include <gio/gio.h>
#include <glib-object.h>

#include <memory>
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

// The free function of each kind of value that is not a GObject; a module that owns values of a
// library built on GLib adds its kinds the same way (keyring/ adds libsecret's SecretValue).
template <class T>
struct GFree;
template <>
struct GFree<char> {
  void operator()(char* text) const noexcept { g_free(text); }
};
template <>
struct GFree<unsigned char> {
  void operator()(unsigned char* bytes) const noexcept { g_free(bytes); }
};
template <>
struct GFree<GError> {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
template <>
struct GFree<GVariant> {
  void operator()(GVariant* variant) const noexcept { g_variant_unref(variant); }
};
template <>
struct GFree<GBytes> {
  void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
};
template <>
struct GFree<GUri> {
  void operator()(GUri* uri) const noexcept { g_uri_unref(uri); }
};
template <>
struct GFree<GDBusNodeInfo> {
  void operator()(GDBusNodeInfo* node) const noexcept { g_dbus_node_info_unref(node); }
};
template <>
struct GFree<GKeyFile> {
  void operator()(GKeyFile* keys) const noexcept { g_key_file_unref(keys); }
};
// A list of strings, each freed with the list (what GTK's file chooser answers).
template <>
struct GFree<GSList> {
  void operator()(GSList* texts) const noexcept { g_slist_free_full(texts, g_free); }
};
template <>
struct GFree<GHashTable> {
  void operator()(GHashTable* table) const noexcept { g_hash_table_unref(table); }
};

// Owns a value that GLib handed over (what a function answers under "transfer full").
template <class T>
using GOwned = std::unique_ptr<T, GFree<T>>;

// The address a GLib function fills in (a GError**, a gchar**), handed to `owner` as soon as the
// call's full expression ends: `if (!g_file_get_contents(p, out_arg(text), &n, out_arg(error)))`.
template <class T>
class OutArg {
 public:
  explicit OutArg(GOwned<T>& owner) noexcept : owner_(owner) {}
  ~OutArg() { owner_.reset(raw_); }
  OutArg(const OutArg&) = delete;
  OutArg& operator=(const OutArg&) = delete;
  operator T**() noexcept { return &raw_; }

 private:
  GOwned<T>& owner_;
  T* raw_ = nullptr;
};

template <class T>
OutArg<T> out_arg(GOwned<T>& owner) noexcept {
  return OutArg<T>(owner);
}

}  // namespace mb
