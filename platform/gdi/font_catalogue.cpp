#include "platform/gdi/font_catalogue.h"

#include <cstdlib>
#include <new>

#include "platform/gdi/wide_text.h"

namespace {

constexpr char kConfigurationSetting[] = "FONTCONFIG_FILE";

std::optional<std::string> ConfigurationSetting() {
  const char* value = std::getenv(kConfigurationSetting);
  if (!value) return std::nullopt;
  return std::string(value);
}

// The catalogue in force, and when its files were last looked at.
struct CatalogueState {
  std::mutex mutex;
  std::shared_ptr<CFontCatalogue> current;
  std::chrono::steady_clock::time_point checked;
};

}  // namespace

std::shared_ptr<CFontCatalogue> CFontCatalogue::Current() {
  static CatalogueState state;
  // Loading happens under the lock: threads that arrive meanwhile need the
  // new catalogue as much as the one loading it.
  std::lock_guard<std::mutex> lock(state.mutex);
  std::optional<std::string> setting = ConfigurationSetting();
  const Clock::time_point now = Clock::now();
  if (!state.current || state.current->setting_ != setting) {
    state.current = Load(std::move(setting));
    state.checked = now;
    return state.current;
  }
  const std::optional<Clock::duration> interval = state.current->RescanInterval();
  if (interval && now - state.checked >= *interval) {
    state.checked = now;
    if (state.current->IsOutOfDate()) state.current = Load(std::move(setting));
  }
  return state.current;
}

std::shared_ptr<CFontCatalogue> CFontCatalogue::Load(std::optional<std::string> setting) {
  std::shared_ptr<CFontCatalogue> catalogue(new CFontCatalogue());
  catalogue->setting_ = std::move(setting);
  catalogue->config_ = LoadFontConfiguration();
  if (catalogue->config_) catalogue->fingerprint_ = CConfigurationFingerprint::Of(catalogue->config_.get());
  return catalogue;
}

std::optional<CFontCatalogue::Clock::duration> CFontCatalogue::RescanInterval() const {
  if (!config_) return kRetryFailedLoad;
  const int seconds = FcConfigGetRescanInterval(config_.get());
  if (seconds <= 0) return std::nullopt;
  return std::chrono::seconds(seconds);
}

bool CFontCatalogue::IsOutOfDate() const {
  return !config_ || !fingerprint_ || CConfigurationFingerprint::Of(config_.get()) != *fingerprint_;
}

const CFaceList& CFontCatalogue::Faces() {
  // An exception leaves the flag unset, so a later call lists again.
  std::call_once(facesListed_, [this] { faces_ = std::make_unique<CFaceList>(config_.get()); });
  return *faces_;
}

std::shared_ptr<const std::vector<const FaceEntry*>> CFontCatalogue::FamilyOrder(const std::string& language) {
  if (auto known = familyOrders_.Find(language)) return *known;
  // Sorted without the cache's lock; should two threads sort at once, the
  // first kept is the one both use.
  auto order = std::make_shared<const std::vector<const FaceEntry*>>(Faces().FamiliesFor(config_.get(), language));
  return familyOrders_.Insert(language, std::move(order));
}

std::shared_ptr<const CFontFace> CFontCatalogue::OpenFace(const std::string& file, int index, DWORD& error) {
  const FaceKey key{file, index};
  if (std::optional<std::shared_ptr<const CFontFace>> known = openFaces_.Find(key)) return *known;
  // Opened without the cache's lock, so that threads opening other faces
  // do not wait; should two threads open this one at once, the first kept
  // is the one both use.
  std::shared_ptr<const CFontFace> face = CFontFace::Open(file, index, error);
  if (!face) return nullptr;
  return openFaces_.Insert(key, std::move(face));
}

std::optional<std::u16string> CFontCatalogue::DefaultFamily() {
  std::call_once(defaultFound_, [this] {
    if (!config_) return;
    FcPatternPtr request(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
    if (!request || !FcConfigSubstitute(config_.get(), request.get(), FcMatchPattern)) throw std::bad_alloc();
    FcDefaultSubstitute(request.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(config_.get(), request.get(), &result));
    const std::string family = match ? PatternString(match.get(), FC_FAMILY) : std::string();
    if (!family.empty()) defaultFamily_ = Utf8ToUtf16(family);
  });
  return defaultFamily_;
}
