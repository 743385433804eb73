#pragma once
// CFontCatalogue: what this layer knows of one loaded fontconfig
// configuration. Listing fonts, matching requests and opening font files
// cost far more than using what they give, and give the same answers until
// the configuration changes, so the catalogue keeps them for the life of
// the configuration and every thread shares them:
//   - the configuration's faces as the family enumeration reports them,
//     listed once;
//   - what a font request (face name, weight, italic) realises as, for at
//     most kRememberedRequests requests, least recently used forgotten first;
//   - the opened faces (one CFontFace a file and index), at most
//     kRememberedFaces, least recently used closed first once no font uses
//     them;
//   - the order of the families for a language, for at most
//     kRememberedLanguages languages;
//   - the platform's default family.
//
// The catalogue in force (Current) is that of the configuration that
// FONTCONFIG_FILE names (the system's fonts.conf when unset). A new
// catalogue replaces it when FONTCONFIG_FILE changes, and when the files
// the configuration was made from change (configuration files edited, fonts
// added or removed), which is checked at most once per the configuration's
// own rescan interval (fontconfig's <rescan>, 30 seconds by default; 0
// never checks), as fontconfig checks its own. Callers that hold the
// previous catalogue finish with it.
//
// A configuration that cannot be loaded gives a catalogue without fonts
// (Config is null); loading it is tried again when FONTCONFIG_FILE changes
// or kRetryFailedLoad has passed.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/bounded_cache.h"
#include "platform/gdi/config_fingerprint.h"
#include "platform/gdi/face_list.h"
#include "platform/gdi/font_config.h"
#include "platform/gdi/font_face.h"
#include "platform/gdi/realised_font.h"

// A font request as far as the choice of a face goes.
struct FontRequestKey {
  std::u16string face;  // exactly as asked: its spelling names the realised face
  int weight = 0;       // 1 to 1000
  bool italic = false;

  bool operator==(const FontRequestKey& other) const = default;
};

struct FontRequestKeyHash {
  std::size_t operator()(const FontRequestKey& key) const {
    return std::hash<std::u16string>()(key.face) ^ (static_cast<std::size_t>(key.weight) << 1) ^
           static_cast<std::size_t>(key.italic);
  }
};

// The face a request realised as: a file, a face index in it and the names
// the face goes by for that request.
struct FaceMatch {
  std::string file;
  int index = 0;
  FontFaceNames names;
};

struct FaceKey {
  std::string file;
  int index = 0;

  bool operator==(const FaceKey& other) const = default;
};

struct FaceKeyHash {
  std::size_t operator()(const FaceKey& key) const {
    return std::hash<std::string>()(key.file) ^ static_cast<std::size_t>(key.index);
  }
};

class CFontCatalogue {
 public:
  static constexpr std::size_t kRememberedRequests = 4096;
  static constexpr std::size_t kRememberedFaces = 512;
  static constexpr std::size_t kRememberedLanguages = 32;
  static constexpr std::chrono::seconds kRetryFailedLoad{30};

  // The catalogue in force; never null. Throws std::bad_alloc.
  static std::shared_ptr<CFontCatalogue> Current();

  CFontCatalogue(const CFontCatalogue&) = delete;
  CFontCatalogue& operator=(const CFontCatalogue&) = delete;

  // Null when the configuration could not be loaded: there are no fonts.
  FcConfig* Config() const { return config_.get(); }

  // The configuration's faces, listed at the first call. Throws
  // std::bad_alloc. Config must not be null.
  const CFaceList& Faces();

  // Faces().FamiliesFor(language), sorted at the first call for that
  // language. Throws std::bad_alloc. Config must not be null.
  std::shared_ptr<const std::vector<const FaceEntry*>> FamilyOrder(const std::string& language);

  // What requests realised as; a request that realises as nothing is kept
  // as null. Config must not be null for the answers to mean anything.
  CBoundedCache<FontRequestKey, std::shared_ptr<const FaceMatch>, FontRequestKeyHash>& Matches() {
    return matches_;
  }

  // The face of file at index, opened at the first call (see
  // CFontFace::Open for error). Throws std::bad_alloc.
  std::shared_ptr<const CFontFace> OpenFace(const std::string& file, int index, DWORD& error);

  // The family fontconfig matches to "sans-serif", found at the first call;
  // none when no font matches. Throws std::bad_alloc.
  std::optional<std::u16string> DefaultFamily();

 private:
  using Clock = std::chrono::steady_clock;

  CFontCatalogue() = default;
  static std::shared_ptr<CFontCatalogue> Load(std::optional<std::string> setting);
  // How long the catalogue is trusted before its files are looked at again;
  // none for ever.
  std::optional<Clock::duration> RescanInterval() const;
  bool IsOutOfDate() const;

  std::optional<std::string> setting_;  // FONTCONFIG_FILE when loaded
  FcConfigPtr config_;
  std::optional<CConfigurationFingerprint> fingerprint_;

  std::once_flag facesListed_;
  std::unique_ptr<CFaceList> faces_;
  std::once_flag defaultFound_;
  std::optional<std::u16string> defaultFamily_;
  CBoundedCache<FontRequestKey, std::shared_ptr<const FaceMatch>, FontRequestKeyHash> matches_{kRememberedRequests};
  CBoundedCache<FaceKey, std::shared_ptr<const CFontFace>, FaceKeyHash> openFaces_{kRememberedFaces};
  CBoundedCache<std::string, std::shared_ptr<const std::vector<const FaceEntry*>>> familyOrders_{
      kRememberedLanguages};
};
