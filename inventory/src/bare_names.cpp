#include "bare_names.h"

#include "db/workarea.h"
#include "rt/workvars.h"

namespace inv {

int FieldName::place(db::Table* current) {
  if (!placed_ || current != table_) {
    table_ = current;
    field_ = current ? current->fieldIndex(name_) : -1;
    placed_ = true;
  }
  return field_;
}

void FieldName::read(db::Table* current, rt::Value& out) {
  const int i = place(current);
  if (i < 0) {
    out = rt::readName(name_);
    return;
  }
  // The named read gives nothing when the record cannot be read.
  if (!current->getValue(static_cast<std::size_t>(i), out)) out = rt::Value();
}

void FieldName::put(db::Table* current, const rt::Value& v) {
  const int i = place(current);
  if (i < 0) {
    db::fieldPut(name_, v);
    return;
  }
  current->putValue(static_cast<std::size_t>(i), v);
}

const rt::Value& VarName::read(db::Table* current, rt::Value& scratch) {
  if (!checked_ || current != table_) {
    table_ = current;
    isField_ = current && current->fieldIndex(name_) >= 0;
    checked_ = true;
  }
  if (!isField_) {
    if (slot_ < 0) slot_ = rt::varSlot(name_);
    if (slot_ >= 0) return rt::varAt(slot_);
  }
  scratch = rt::readName(name_);
  return scratch;
}

void VarName::set(rt::Value v) {
  if (slot_ < 0) slot_ = rt::varSlot(name_);
  if (slot_ >= 0) {
    rt::varAt(slot_) = std::move(v);
    return;
  }
  rt::assignVar(name_, std::move(v));
  slot_ = rt::varSlot(name_);
}

void VarName::setText(std::string_view text) {
  if (slot_ < 0) slot_ = rt::varSlot(name_);
  if (slot_ >= 0 && rt::varAt(slot_).isText()) {
    rt::varAt(slot_).text().assign(text);
    return;
  }
  set(rt::Value(std::string(text)));
}

rt::Value& VarName::value() {
  if (slot_ < 0) slot_ = rt::varSlot(name_);
  return rt::varAt(slot_);
}

rt::Value* VarName::existing() {
  if (slot_ < 0) slot_ = rt::varSlot(name_);
  return slot_ < 0 ? nullptr : &rt::varAt(slot_);
}

}  // namespace inv
