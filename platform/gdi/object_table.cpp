/*
 * Keeps every live device context and font in one process-wide map from handle number to a
 * variant, guarded by a single mutex. Add hands out the next number, and the lookups, selection
 * and removals run inside Locked, so each one sees and changes the map in a single step. A context
 * holds both the selected font's handle and a shared pointer to its object. Removing a font clears
 * every context that selects it, while a caller that already took a pointer through FindFont or
 * SelectedFont keeps the object alive.
 */
#include "platform/gdi/object_table.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <variant>

namespace {

// Both fields change together: SelectFont sets them and RemoveFont resets both, so the handle and
// the object never disagree.
struct CDeviceContextObject {
  HGDIOBJ selectedHandle = nullptr;
  std::shared_ptr<const CFontObject> selected;
};

using GdiObject = std::variant<CDeviceContextObject, std::shared_ptr<const CFontObject>>;

class CObjectTable {
 public:
  static CObjectTable& Instance() {
    static CObjectTable table;
    return table;
  }

  std::uintptr_t Add(GdiObject object) {
    std::lock_guard<std::mutex> lock(mutex_);
    // next_ only grows, so a handle whose object was erased is never handed out again.
    const std::uintptr_t id = next_++;
    objects_.emplace(id, std::move(object));
    return id;
  }

  // The action runs with the mutex held and must not call back into the table, since std::mutex is
  // not recursive.
  template <typename Action>
  auto Locked(Action&& action) {
    std::lock_guard<std::mutex> lock(mutex_);
    return action(objects_);
  }

 private:
  std::mutex mutex_;
  // Handles start well above 0 so that small integers never pass for one.
  std::uintptr_t next_ = 0x10000;
  std::unordered_map<std::uintptr_t, GdiObject> objects_;
};

using ObjectMap = std::unordered_map<std::uintptr_t, GdiObject>;

std::uintptr_t IdOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Null both for an unknown handle and for a live handle of the other kind, so a font handle passed
// as a context is refused.
template <typename T>
T* Find(ObjectMap& objects, const void* handle) {
  const auto found = objects.find(IdOf(handle));
  return found == objects.end() ? nullptr : std::get_if<T>(&found->second);
}

}  // namespace

HDC AddDeviceContext() { return reinterpret_cast<HDC>(CObjectTable::Instance().Add(CDeviceContextObject{})); }

bool RemoveDeviceContext(HDC dc) {
  return CObjectTable::Instance().Locked([dc](ObjectMap& objects) {
    if (!Find<CDeviceContextObject>(objects, dc)) return false;
    objects.erase(IdOf(dc));
    return true;
  });
}

bool IsDeviceContext(HDC dc) {
  return CObjectTable::Instance().Locked(
      [dc](ObjectMap& objects) { return Find<CDeviceContextObject>(objects, dc) != nullptr; });
}

HFONT AddFont(std::shared_ptr<const CFontObject> font) {
  return reinterpret_cast<HFONT>(CObjectTable::Instance().Add(std::move(font)));
}

bool RemoveFont(HGDIOBJ object) {
  return CObjectTable::Instance().Locked([object](ObjectMap& objects) {
    if (!Find<std::shared_ptr<const CFontObject>>(objects, object)) return false;
    objects.erase(IdOf(object));
    // No index from font to context exists, so every entry is scanned.
    for (auto& entry : objects) {
      auto* dc = std::get_if<CDeviceContextObject>(&entry.second);
      if (dc && dc->selectedHandle == object) *dc = CDeviceContextObject{};
    }
    return true;
  });
}

std::shared_ptr<const CFontObject> FindFont(HGDIOBJ object) {
  return CObjectTable::Instance().Locked([object](ObjectMap& objects) {
    const auto* font = Find<std::shared_ptr<const CFontObject>>(objects, object);
    return font ? *font : nullptr;
  });
}

bool SelectFont(HDC dc, HGDIOBJ font, HGDIOBJ& previous) {
  return CObjectTable::Instance().Locked([&](ObjectMap& objects) {
    auto* context = Find<CDeviceContextObject>(objects, dc);
    const auto* fontObject = Find<std::shared_ptr<const CFontObject>>(objects, font);
    if (!context || !fontObject) return false;
    // Null when the context had no font; selecting the same font again returns that font.
    previous = context->selectedHandle;
    context->selectedHandle = font;
    context->selected = *fontObject;
    return true;
  });
}

// The shared pointer is copied under the lock, so the font stays usable even if RemoveFont runs at
// once.
std::shared_ptr<const CFontObject> SelectedFont(HDC dc) {
  return CObjectTable::Instance().Locked([dc](ObjectMap& objects) {
    const auto* context = Find<CDeviceContextObject>(objects, dc);
    return context ? context->selected : nullptr;
  });
}
