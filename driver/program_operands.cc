// Operands: an existing file stands for itself, a directory for the sources below it, and
// anything else is a pattern matched as the report form matches its target.
#include "driver/program_operands.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "platform/dir_search.h"
#include "platform/dir_walk.h"

namespace zekra {
namespace {

bool has_wildcard(std::string_view last) {
  return last.find_first_of("*?[") != std::string_view::npos;
}

class Collector {
 public:
  explicit Collector(SourceList& list) : list_(list) {}

  // Adds the files in byte order of their paths, each unless it was reached before. They are
  // sorted by the eight bytes after the part that all the paths share, taken as a number, and
  // by the whole paths only where those bytes are alike: the same order, with few compares of
  // strings and no moves of them.
  void add_sorted(std::vector<WalkedFile>& files) {
    std::size_t common = files.empty() ? 0 : files.front().path.size();
    for (const WalkedFile& f : files) {
      const std::string& first = files.front().path;
      std::size_t n = 0;
      while (n < common && n < f.path.size() && f.path[n] == first[n]) ++n;
      common = n;
    }
    // A path's eight bytes from common on, the first the highest, zero beyond its end.
    struct Key {
      std::uint64_t head;   // those bytes as a number
      std::uint32_t index;  // the file's place in files
    };
    std::vector<Key> keys(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string& p = files[i].path;
      std::uint64_t head = 0;
      for (std::size_t k = common; k < common + 8; ++k)
        head = (head << 8) | (k < p.size() ? static_cast<unsigned char>(p[k]) : 0u);
      keys[i] = {head, static_cast<std::uint32_t>(i)};
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
      if (a.head != b.head) return a.head < b.head;
      return files[a.index].path < files[b.index].path;
    });
    for (const Key& k : keys) {
      WalkedFile& f = files[k.index];
      add(std::move(f.path), f.id, f.id_known);
    }
  }

  // id is empty for a path that names no regular file: it is never a second path of one.
  // A path whose id is not known yet is taken as it is.
  void add(std::string path, const FileId& id, bool known = true) {
    if (known && id != FileId{} && !seen_.insert(id).second) return;
    list_.paths.push_back(std::move(path));
    list_.ids.push_back(id);
    list_.id_unknown.push_back(!known);
    if (!known) list_.ids_unknown = true;
  }

 private:
  SourceList& list_;                             // the list being made
  std::unordered_set<FileId, FileIdHash> seen_;  // the identities of the files taken so far
};

}  // namespace

bool is_source_name(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return ext[0] == '.' && lower(ext[1]) == 'p' && lower(ext[2]) == 'l' &&
         (lower(ext[3]) == 'i' || ext[3] == '1');
}

bool is_a_source(const SourceList& list, std::string_view path) {
  FileId id{};
  if (!file_id_of(path, id)) return false;
  return std::find(list.ids.begin(), list.ids.end(), id) != list.ids.end();
}

SourceList expand_operands(const std::vector<std::string>& operands, bool ids) {
  SourceList list;
  Collector collect(list);
  for (const std::string& operand : operands) {
    FileId id{};
    const PathKind kind = path_kind(operand, id);
    const std::string_view dir = std::string_view(operand).substr(0, directory_length_of(operand));
    const bool pattern = has_wildcard(std::string_view(operand).substr(dir.size()));
    // Anything but a regular file is taken too, and so is a name the system cannot look at
    // (a pattern is searched first: it may be too long as a name): reading it says why it is
    // no source.
    if (kind == PathKind::kFile || kind == PathKind::kOther ||
        ((kind == PathKind::kUnseen || kind == PathKind::kTooLong) && !pattern)) {
      collect.add(operand, id);
      continue;
    }
    if (kind == PathKind::kDirectory) {
      std::vector<WalkedFile> files;
      std::vector<WalkProblem> problems;
      walk_directory(operand, is_source_name, files, problems, ids);
      for (const WalkProblem& p : problems) {
        list.warnings.push_back(p.path + (p.directory ? ": cannot read the directory: " : ": ") +
                                p.reason);
        list.unreadable = true;
      }
      if (files.empty() && problems.empty()) {
        list.warnings.push_back(operand + ": no .pli or .pl1 file below this directory");
        list.unmatched = true;
      }
      collect.add_sorted(files);
      continue;
    }
    if (!pattern) {
      list.warnings.push_back(operand + ": no such file or directory");
      list.unmatched = true;
      continue;
    }
    DirSearch search;
    std::string_view name;
    std::vector<WalkedFile> files;
    for (SearchStatus s = find_first(search, operand, name); s == SearchStatus::kFound;
         s = find_next(search, name)) {
      WalkedFile f{std::string(dir).append(name), {}};
      if (path_kind(f.path, f.id) == PathKind::kFile) files.push_back(std::move(f));
    }
    if (files.empty() && kind == PathKind::kUnseen) {
      // Nothing found where the system cannot look: reading the operand says why.
      collect.add(operand, id);
      continue;
    }
    if (files.empty()) {
      list.warnings.push_back(operand + ": no file matches");
      list.unmatched = true;
    }
    collect.add_sorted(files);
  }
  return list;
}

}  // namespace zekra
