// Installing and removing the product in the current machine root.
#include "launcher/setup/setup.h"

#include <string>

#include "launcher/setup/copy.h"
#include "launcher/setup/distribution.h"
#include "launcher/setup/product.h"
#include "launcher/setup/product_key.h"
#include "launcher/setup/registration.h"
#include "launcher/setup/settings.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/root.h"
#include "platform/ui/prompter.h"

namespace setup {
namespace {

ExitCode Tell(ExitCode code, const std::string& text) {
  const unsigned icon = code == kDone ? platform::ui::MB_ICONINFORMATION : platform::ui::MB_ICONERROR;
  (void)platform::ui::MessageBox(text, kCaption, platform::ui::MB_OK | icon);
  return code;
}

// Undoes a copy made by this run when a later step fails.
class CopyUndo {
 public:
  CopyUndo() = default;
  ~CopyUndo() {
    if (!folder_.empty()) {
      std::error_code ec;
      fs::remove_all(folder_, ec);
    }
  }
  CopyUndo(const CopyUndo&) = delete;
  CopyUndo& operator=(const CopyUndo&) = delete;
  void Arm(fs::path folder) { folder_ = std::move(folder); }
  void Disarm() { folder_.clear(); }

 private:
  fs::path folder_;
};

// What a step of the installation ends with: the exit code and what to tell.
struct Outcome {
  ExitCode code;
  std::string text;
};

// Registers the distribution: its servers, the settings file, the product key. All
// of it under one hold of the registry lock, released before anything is shown.
Outcome Register(const Distribution& dist) {
  platform::registry::Batch batch;
  // An earlier installation elsewhere (or one whose folder is gone) gives way: its
  // classes go before this tree's are written.
  const std::optional<ProductRecord> previous = ReadProductKey();
  std::string repaired;
  if (previous && previous->install_dir && fs::path(*previous->install_dir) != dist.root) {
    repaired = "\nThe installation recorded in " + *previous->install_dir + " was replaced.";
    (void)RemoveClassesOf({fs::path(*previous->install_dir)});
  }
  if (auto registered = RegisterServers(dist.servers); !registered) {
    return {kRegistrationFailed, registered.error() + ".\nNothing was installed."};
  }

  const std::string text = SettingsText(dist.prompts);
  auto wrote = WriteSettingsIfMissing(text);
  if (!wrote) {
    UnregisterServers(dist.servers);
    (void)RemoveClassesOf({dist.root});
    return {kRegistrationFailed, wrote.error() + ".\nNothing was installed."};
  }
  // The record of a settings file written earlier stays while the file is unchanged.
  std::optional<std::string> settings_written;
  if (*wrote) {
    settings_written = text;
  } else if (previous && previous->settings_written) {
    settings_written = previous->settings_written;
  }
  auto written = WriteProductKey(dist.root, settings_written);
  if (written && batch.Commit() != platform::ERROR_SUCCESS) {
    written = std::unexpected("cannot write the registry in " + platform::RegistryDirectory().string());
  }
  if (!written) {
    if (*wrote) (void)RemoveSettingsIfUnchanged(text);
    UnregisterServers(dist.servers);
    (void)RemoveClassesOf({dist.root});
    return {kRegistrationFailed, written.error() + ".\nNothing was installed."};
  }
  const std::string settings = *wrote ? "\nThe settings file names the prompts in " + dist.prompts.string() + "."
                                       : "\nThe existing settings file was kept.";
  return {kDone, std::string(kProductName) + " " + std::string(ProductVersion()) + " is installed in " +
                     dist.root.string() + "." + settings + repaired};
}

}  // namespace

ExitCode Install(const std::optional<fs::path>& prefix) {
  auto tree = OwnTree();
  if (!tree) return Tell(kIncompleteDistribution, "Setup cannot find its distribution: " + tree.error());
  auto dist = Inspect(*tree);
  if (!dist) {
    return Tell(kIncompleteDistribution, "The distribution in " + tree->string() + " lacks " + dist.error() +
                                             ".\nNothing was installed.");
  }

  CopyUndo undo;
  if (prefix) {
    std::error_code ec;
    fs::path target = fs::weakly_canonical(fs::absolute(*prefix, ec), ec);
    if (!target.has_filename()) target = target.parent_path();  // "DIR/" names DIR
    if (ec || target.empty() || !target.has_filename()) {
      return Tell(kBadTarget, "Cannot install into " + prefix->string() + ".\nNothing was installed.");
    }
    auto copied = CopyDistribution(*tree, target);
    if (!copied) return Tell(kBadTarget, "Cannot install into " + target.string() + ": " + copied.error() +
                                              ".\nNothing was installed.");
    if (*copied == CopyOutcome::kCopied) undo.Arm(target);
    dist = Inspect(target);
    if (!dist) return Tell(kBadTarget, "The copy in " + target.string() + " lacks " + dist.error() +
                                           ".\nNothing was installed.");
  }

  Outcome outcome = Register(*dist);
  if (outcome.code == kDone) undo.Disarm();
  return Tell(outcome.code, outcome.text);
}

ExitCode Uninstall() {
  std::optional<ProductRecord> record;
  std::string settings;
  {
    // The removal under one hold of the registry lock, released before anything is shown.
    const platform::registry::Batch batch;
    record = ReadProductKey();
    std::vector<fs::path> folders;
    if (auto tree = OwnTree()) folders.push_back(*tree);
    if (record && record->install_dir) folders.emplace_back(*record->install_dir);
    for (const fs::path& folder : folders) UnregisterServers(ServersIn(folder));
    (void)RemoveClassesOf(folders);
    if (record && record->settings_written) {
      settings = RemoveSettingsIfUnchanged(*record->settings_written)
                     ? "\nThe settings file setup wrote was removed."
                     : "\nThe settings file was changed since setup wrote it and was kept.";
    }
    DeleteProductKey();
  }
  if (!record) return Tell(kDone, std::string(kProductName) + " was not installed; nothing of it is registered.");
  return Tell(kDone, std::string(kProductName) + " was removed from this machine." + settings);
}

}  // namespace setup
