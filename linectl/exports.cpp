// libqrvlx.so: its code comes from the linked static pieces; this file only gives
// the library a translation unit of its own.
namespace qrvlx {
[[maybe_unused]] static const char kModuleName[] = "QRVLX.OCX";
}  // namespace qrvlx
