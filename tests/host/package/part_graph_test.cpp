// Relationship graphs as a client may make them: parts related to
// themselves or to each other in a cycle own nothing and are freed, a
// changed part is kept until it is written, and a chain of relationships of
// any depth is written without the walk growing the stack.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <map>

#include "host/package/package_writer.h"
#include "host/package/part_links.h"
#include "host/package/part_record.h"
#include "tests/host/support/test_package.h"
#include "tests/support/case_name.h"

namespace {

constexpr char kRequiredResource[] = "http://schemas.microsoft.com/xps/2005/06/required-resource";
constexpr char kFirstPage[] = "Documents/1/Pages/1.fpage";

std::string RelationshipsTo(const std::vector<std::string>& targets) {
  std::string markup = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t i = 0; i < targets.size(); ++i) {
    markup += "<Relationship Id=\"g" + std::to_string(i) + "\" Type=\"" + kRequiredResource + "\" Target=\"" +
              targets[i] + "\"/>";
  }
  return markup + "</Relationships>";
}

// The test package with parts /Graph/0.dat ... /Graph/<count - 1>.dat, each
// related to the parts next(n) lists, and the first page to /Graph/0.dat.
std::vector<ZipEntry> GraphEntries(int count, const std::function<std::vector<int>(int)>& next) {
  std::vector<ZipEntry> entries = MakeXpsEntries({});
  for (ZipEntry& entry : entries) {
    if (entry.name == "[Content_Types].xml") {
      entry.content.insert(entry.content.find("<Default "),
                           "<Default Extension=\"dat\" ContentType=\"application/octet-stream\"/>");
    }
    if (entry.name == "Documents/1/Pages/_rels/1.fpage.rels") {
      entry.content.insert(entry.content.find("</Relationships>"),
                           std::string("<Relationship Id=\"graph\" Type=\"") + kRequiredResource +
                               "\" Target=\"/Graph/0.dat\"/>");
    }
  }
  for (int n = 0; n < count; ++n) {
    entries.push_back({"Graph/" + std::to_string(n) + ".dat", "part " + std::to_string(n)});
    std::vector<std::string> targets;
    for (int target : next(n)) targets.push_back(std::to_string(target) + ".dat");
    if (!targets.empty()) {
      entries.push_back({"Graph/_rels/" + std::to_string(n) + ".dat.rels", RelationshipsTo(targets)});
    }
  }
  return entries;
}

struct CycleCase {
  const char* name;
  int count;
  std::function<std::vector<int>(int)> next;
};

class RelationshipCycle : public ::testing::TestWithParam<CycleCase> {};

TEST_P(RelationshipCycle, LeavesNoRecordAlive) {
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), GraphEntries(GetParam().count, GetParam().next));
  const CXpsPackage package(dir.Path("in.xps"));
  CPartRegistry registry(package);
  std::vector<std::weak_ptr<PartRecord>> records;
  {
    std::map<std::uint32_t, std::shared_ptr<PartRecord>> held;  // by id
    for (int n = 0; n < GetParam().count; ++n) {
      std::shared_ptr<PartRecord> record = registry.ForInput(*package.Find("/Graph/" + std::to_string(n) + ".dat"));
      registry.LoadLinks(*record);
      held.emplace(record->id, record);
      records.push_back(record);
    }
    // The links lead to the very records the others hold.
    for (const auto& [id, record] : held) {
      ASSERT_FALSE(record->links.empty());
      for (const PartLink& link : record->links) EXPECT_EQ(registry.Target(link), held.at(link.target));
    }
  }
  for (const std::weak_ptr<PartRecord>& record : records) EXPECT_TRUE(record.expired());
}

INSTANTIATE_TEST_SUITE_P(
    Graphs, RelationshipCycle,
    ::testing::Values(CycleCase{"PartRelatedToItself", 1, [](int) { return std::vector<int>{0}; }},
                      CycleCase{"TwoPartsRelatedToEachOther", 2, [](int n) { return std::vector<int>{1 - n}; }},
                      CycleCase{"ThreePartsInACircle", 3, [](int n) { return std::vector<int>{(n + 1) % 3}; }}),
    CaseName());

// Writes the first page of the package at input into output, as a job
// that sends only that page would, and completes the output.
void WriteFirstPage(const std::string& input, const std::string& output,
                    const std::function<void(CPartRegistry&)>& beforeSending = {}) {
  const CXpsPackage package(input);
  CPartRegistry registry(package);
  COutputFile file(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), output);
  CPackageWriter writer(registry, file);
  if (beforeSending) beforeSending(registry);
  writer.Send(*registry.ForInput(*package.Find(std::string("/") + kFirstPage)));
  writer.Finish();
}

// Runs action on a new thread whose stack holds stackSize bytes.
void RunOnStack(std::size_t stackSize, std::function<void()> action) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stackSize);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, &action), 0);
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
}

TEST(PartGraph, WritesALongChainOfResourcesOnASmallStack) {
  // Walked by recursion, each link of the chain would take a few hundred
  // bytes of stack: far more than the thread has.
  constexpr int kDepth = 5000;
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), GraphEntries(kDepth, [](int n) {
    return n + 1 < kDepth ? std::vector<int>{n + 1} : std::vector<int>{};
  }));
  EXPECT_EXIT(
      {
        RunOnStack(256 << 10, [&] { WriteFirstPage(dir.Path("in.xps"), dir.Path("out.xps")); });
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::vector<ZipEntry> out = ReadZip(dir.Path("out.xps"));
  EXPECT_TRUE(HasZipItem(out, "Graph/4999.dat"));
  EXPECT_EQ(ZipItem(out, "Graph/_rels/4998.dat.rels"), RelationshipsTo({"4999.dat"}));
}

TEST(PartGraph, KeepsAChangedPartUntilItIsWritten) {
  // Nothing but the registry holds the changed record when the page that
  // reaches it is sent; the output must still carry the change.
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), GraphEntries(2, [](int n) { return n == 0 ? std::vector<int>{1} : std::vector<int>{}; }));
  std::weak_ptr<PartRecord> changed;
  WriteFirstPage(dir.Path("in.xps"), dir.Path("out.xps"), [&](CPartRegistry& registry) {
    std::shared_ptr<PartRecord> record = registry.ForInput(*registry.Package().Find("/Graph/1.dat"));
    record->compression = ZipCompression::kStored;
    record->compressionChanged = true;
    registry.KeepChanged(record);
    changed = record;
  });
  EXPECT_TRUE(changed.expired()) << "kept after it was written";
  const std::vector<ZipEntry> out = ReadZip(dir.Path("out.xps"));
  auto item = std::find_if(out.begin(), out.end(), [](const ZipEntry& entry) { return entry.name == "Graph/1.dat"; });
  ASSERT_NE(item, out.end());
  EXPECT_TRUE(item->stored);
}

}  // namespace
