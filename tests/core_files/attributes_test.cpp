// Every file written in place of the reminder file or as a copy of it (a rewrite, a merged
// rewrite, a set-aside, a backup) is the file's in all but its bytes: owner, group, mode, POSIX
// ACL and other extended attributes. None is ever more readable than the file it came from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/errors/exit_status.h"
#include "core/files/text_file.h"
#include "tests/support/file_faults.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kBook[] = "0101 YEAR Happy New Year!!!\r\n1225 1990 Party\r\n";
constexpr char kNote[] = "user.pelmark-test";

// The ACL as getfacl shows it, without the header that names the file.
std::string aclOf(const std::string& path) {
  return runTool({"getfacl", "--omit-header", "--absolute-names", path}).output;
}

std::string noteOf(const std::string& path) {
  char value[64];
  const ssize_t size = ::getxattr(path.c_str(), kNote, value, sizeof value);
  return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

struct Look {
  uid_t owner;
  gid_t group;
  mode_t mode;
  std::string acl;
  std::string note;
};

Look lookAt(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return {status.st_uid, status.st_gid, status.st_mode & 07777, aclOf(path), noteOf(path)};
}

void expectAlike(const Look& written, const Look& source) {
  EXPECT_EQ(written.owner, source.owner);
  EXPECT_EQ(written.group, source.group);
  EXPECT_EQ(written.mode, source.mode) << std::oct << written.mode << " for " << source.mode;
  EXPECT_EQ(written.acl, source.acl);
  EXPECT_EQ(written.note, source.note);
}

struct Writer {
  const char* what;
  const char* written;  // the file to look at afterwards
  std::function<void()> write;
};

const Writer kWriters[] = {
    {"a rewrite", "tolva", [] { rewriteLines("tolva", {"0704 YEAR Fireworks"}); }},
    {"a merged rewrite", "tolva",
     [] {
       LineList lines = LineList::load("tolva");
       lines.drop(0);
       appendLine("tolva", "0704 YEAR Fireworks");
       EXPECT_FALSE(rewriteLineListMerging("tolva", lines, "tolva.new").setAside);
     }},
    {"a set-aside", "tolva.new",
     [] {
       const LineList lines = LineList::load("tolva");
       // Changed otherwise than by an append, in place: the result goes aside.
       writeFile("tolva", "0101 YEAR changed meanwhile\r\n");
       EXPECT_TRUE(rewriteLineListMerging("tolva", lines, "tolva.new").setAside);
     }},
    {"a backup", "tolva.bak", [] { backUpFile("tolva", "tolva.bak"); }},
    {"a backup made while the purge loads", "tolva.bak",
     [] {
       BackupInProgress backup("tolva", "tolva.bak");
       backup.finish();
     }},
};

class KeptAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!toolAvailable("setfacl") || !toolAvailable("getfacl"))
      GTEST_SKIP() << "setfacl and getfacl are missing: tools/install-test-deps installs the acl package";
    writeFile("probe", "");
    if (runTool({"setfacl", "-m", "u:nobody:r--", "probe"}).status != exit_status::kSucceeded)
      GTEST_SKIP() << "the file system of " << dir.path() << " refuses POSIX ACLs";
    fs::remove("probe");
  }
  TempDir dir;
};

TEST_F(KeptAttributes, EveryWriterKeepsTheFilesAclAndExtendedAttributes) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.what);
    TempDir fresh;
    writeFile("tolva", kBook);
    ::chmod("tolva", 0640);
    // The group is shut out by the ACL; its mask (the mode's group bits) still reads rw.
    ASSERT_EQ(runTool({"setfacl", "-m", "u:nobody:r--,g::---,m::rw-", "tolva"}).status,
              exit_status::kSucceeded);
    ASSERT_EQ(::setxattr("tolva", kNote, "kept", 4, 0), 0);
    if (runningAsRoot()) {
      ASSERT_EQ(::chown("tolva", unprivilegedUid(), 4711), 0);
    }
    const Look source = lookAt("tolva");
    ASSERT_NE(source.acl.find("user:nobody:r--"), std::string::npos) << source.acl;
    writer.write();
    expectAlike(lookAt(writer.written), source);
  }
}

// A folder's default ACL hands entries to every new file made in it; a file written from one
// that has none must not keep them.
TEST_F(KeptAttributes, NoWriterHandsOnTheFoldersDefaultAcl) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.what);
    TempDir fresh;
    writeFile("tolva", kBook);
    ::chmod("tolva", 0600);
    ASSERT_EQ(runTool({"setfacl", "-d", "-m", "u:nobody:rw-,g::rw-,o::rw-", "."}).status,
              exit_status::kSucceeded);
    const Look source = lookAt("tolva");
    writer.write();
    expectAlike(lookAt(writer.written), source);
  }
}

}  // namespace
}  // namespace pel::testing
