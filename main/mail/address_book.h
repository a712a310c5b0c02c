// The address book "userfile.dbf": one record per line, "address (nickname)" followed by
// CR LF, kept by the list in byte order. New records go at the end of the file; removing
// one rewrites the whole file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kx {

inline constexpr const char* kAddressBookFile = "userfile.dbf";
// The longest address and nickname, and the longest record text: address, " (", nick, ")".
inline constexpr std::size_t kAddressField = 99, kRecordText = 201;

// The records of an address book's bytes, sorted by their full text (byte order). The
// bytes are cut at each line feed; the byte before the line feed (normally the carriage
// return) ends the record and is not part of it, and bytes after the last line feed are
// ignored. A zero byte ends a record's text, as the text is kept zero-terminated, and a
// text longer than kRecordText is cut to it. Empty records are dropped: an empty line
// offers nothing to pick. Duplicates are kept.
std::vector<std::string> ParseAddressBook(const std::string& bytes);

// "address (nick)", with the address and the nick each cut to kAddressField characters.
std::string RecordText(const std::string& address, const std::string& nick);

// The address of a record: its text before the first blank (all of it when there is none).
std::string AddressOf(const std::string& record);

enum class BookStatus { Ok, Created, NotCreatable, NotEmptied, WriteFailed };

// Reads the book at `path` into `records`, sorted. A missing file is created empty and
// gives Created; NotCreatable when it cannot be created, or when `path` names something
// that exists but cannot be read as a file (it is then left alone). `records` is empty
// unless the result is Ok.
BookStatus OpenAddressBook(const std::string& path, std::vector<std::string>* records);

// Adds `record` and CR LF at the end of the book (creating it when missing); WriteFailed
// when that could not be written.
BookStatus AppendRecord(const std::string& path, const std::string& record);

// Replaces the book by `records` in the order given, each followed by CR LF. The new book
// is written to a fresh file beside the old one and renamed over it, so the old book
// stays as it was unless the whole new one is in place: NotEmptied when the fresh file
// cannot be made, WriteFailed when writing it or the rename fails.
BookStatus RewriteAddressBook(const std::string& path, const std::vector<std::string>& records);

}  // namespace kx
