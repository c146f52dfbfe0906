// Bare names that a loop of an action uses on every row, looked up once instead of per row.
//
// Each object answers exactly what the named way answers (rt::readName, rt::assignVar,
// db::fieldPut), errors included: a name it cannot place goes the named way. A name is placed
// against the table that was current at its use; objects live for one loop, during which no
// table is opened or closed, so a table stays at its address.
#pragma once

#include <string_view>

#include "db/table.h"
#include "rt/value.h"

namespace inv {

// A field of the current table.
class FieldName {
 public:
  explicit FieldName(std::string_view name) : name_(name) {}

  // out = rt::readName(name), `current` being the current table.
  void read(db::Table* current, rt::Value& out);
  // db::fieldPut(name, v).
  void put(db::Table* current, const rt::Value& v);

 private:
  int place(db::Table* current);

  std::string_view name_;
  db::Table* table_ = nullptr;
  int field_ = -1;
  bool placed_ = false;
};

// A working variable. Read as a bare name, a field of that name in the current table would come
// first; the tables of the actions have none, but that is checked, not assumed.
class VarName {
 public:
  explicit VarName(std::string_view name) : name_(name) {}

  // rt::readName(name): the variable itself, or `scratch` holding what the named way gave.
  const rt::Value& read(db::Table* current, rt::Value& scratch);
  // rt::assignVar(name, v).
  void set(rt::Value v);
  // rt::assignVar(name, text), reusing the text the variable holds.
  void setText(std::string_view text);
  // The variable, which must exist (it was set before).
  rt::Value& value();
  // The variable, or nullptr when it does not exist yet.
  rt::Value* existing();

 private:
  std::string_view name_;
  db::Table* table_ = nullptr;
  bool checked_ = false, isField_ = false;
  int slot_ = -1;
};

}  // namespace inv
