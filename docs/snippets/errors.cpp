// A failed method: its error number, text and help context, and ErrorNumber.
#include <qrvlx/qrvlx.h>

#include <cstdio>

int main() {
  qrvlx::app::Form form;
  qrvlx::app::Line& line = *form.AddLine("Line1");
  (void)line.Set("ErrorPopup", false);
  (void)line.SetPhoneLine(1);

  auto played = line.PlayVox("/no/such/prompt.vox");
  if (!played) {
    const qrvlx::app::Error& e = played.error();
    std::printf("error %d: %s\n", e.number, e.description.c_str());
    std::printf("help context %u, SCODE 0x%08X\n", e.helpContext, static_cast<unsigned>(e.scode));
  }
  // The control keeps the number of the last error in ErrorNumber too.
  auto last = line.Get("ErrorNumber");
  std::printf("ErrorNumber %d\n", std::get<std::int16_t>(*last));
  return played ? 1 : 0;
}
