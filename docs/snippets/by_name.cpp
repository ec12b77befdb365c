// Properties and methods by name, optional arguments left out, typed wrappers.
#include <qrvlx/qrvlx.h>

#include <cstdio>
#include <string>
#include <variant>

using qrvlx::app::Value;

int main() {
  qrvlx::app::Form form;
  qrvlx::app::Line& line = *form.AddLine("Line1");
  (void)line.Set("ErrorPopup", false);   // errors come back as values, no pop-up
  (void)line.Set("PhoneLine", std::int16_t{1});

  // A property by name: the value is a std::variant.
  auto version = line.Get("Version");
  std::printf("Version %d\n", std::get<std::int32_t>(*version));

  // The same through a typed wrapper.
  std::printf("PhoneLine %d\n", line.PhoneLine().value_or(-1));

  // A method by name: arguments in order, std::monostate (Value{}) leaves an optional
  // one out. GetDigits(MaxDigits, MaxSecs, MaxSilence, TermTones) with MaxSilence left
  // at its default; nobody presses anything, so after 2 seconds the text is empty.
  auto digits = line.Call("GetDigits", {std::int16_t{4}, std::int16_t{2}, Value{}, std::string("#")});
  std::printf("digits \"%s\"\n", digits ? std::get<std::string>(*digits).c_str() : "(error)");

  // What the line is: GetPhonelineInfo type 12 (1: analog or T1/E1).
  std::printf("kind %d\n", line.GetPhonelineInfo(12).value_or(-1));
  return 0;
}
