// libverbsapi.so: its code comes from the linked static pieces; this file only gives
// the library a translation unit of its own.
namespace verbsapi {
[[maybe_unused]] static const char kModuleName[] = "VERBSAPI.OCX";
}  // namespace verbsapi
