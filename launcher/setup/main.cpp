// The setup program: installs the product in the current machine root.
//   setup                  registers the distribution setup belongs to
//   setup --prefix DIR     copies that distribution to DIR, then registers the copy
//   setup --uninstall      removes what setup registered
#include <string_view>

#include "launcher/setup/product.h"
#include "launcher/setup/setup.h"
#include "platform/ui/prompter.h"

int main(int argc, char** argv) {
  if (argc == 1) return setup::Install(std::nullopt);
  const std::string_view option = argv[1];
  if (argc == 3 && option == "--prefix" && *argv[2] != '\0') return setup::Install(std::filesystem::path(argv[2]));
  if (argc == 2 && option == "--uninstall") return setup::Uninstall();
  (void)platform::ui::MessageBox("Usage: setup [--prefix DIR | --uninstall]", setup::kCaption,
                                 platform::ui::MB_OK | platform::ui::MB_ICONERROR);
  return setup::kUsage;
}
