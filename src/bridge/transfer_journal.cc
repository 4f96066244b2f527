/*
 * Turns the durable part of a RunState (the batch in progress, the pending write-downs and the
 * write-downs under way) into line-oriented journal text and back, and keeps that text on disk
 * through a JournalLog. Text fields are escaped so each line splits cleanly at blanks, '=' and
 * ':'. Words then reads a line word by word, and ParseLine rebuilds one piece of state from it.
 * ParseJournal accepts a text only with the header first and the end line last.
 * TransferJournal::Save writes the text, or removes the file when nothing is pending, and needs
 * SetPath called first.
 */
#include "bridge/transfer_journal.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "bridge/durable_file.h"

namespace veltrix {

namespace {

constexpr const char* kJournalName = "veltrix-monitor.journal";
constexpr const char* kHeaderLine = "veltrix-monitor-journal 1";
// ParseJournal refuses a text without this line or with any line after it, so a text cut short is
// never read as complete.
constexpr const char* kEndLine = "fim";

// Blank, '=', ':' and '%' all fall outside this set, so an escaped text never holds the characters
// a journal line is split at.
bool PlainByte(unsigned char c) { return std::isalnum(c) || c == ',' || c == '.' || c == '_' || c == '-'; }

// Each byte outside the plain set becomes '%' plus two uppercase hex digits, e.g. "A B=1" gives
// "A%20B%3D1". The empty text becomes a lone "%", which no other text can produce because '%'
// itself is written "%25"; this way an empty field still leaves a word on the line.
std::string Escape(const std::string& text) {
  if (text.empty()) return "%";
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (PlainByte(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses Escape: a lone "%" is the empty text, and every other '%' must be followed by two
// uppercase hex digits, so "A%4" or "A%zz" throws std::runtime_error quoting the whole text.
std::string Unescape(const std::string& text) {
  if (text == "%") return "";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) throw std::runtime_error("bad escape in '" + text + "'");
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string DoubleText(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// The kind letter, then the value. Built by appending: GCC 12 at -O3 warns
// (-Wrestrict, wrongly) about a literal put before a temporary string.
std::string ValueText(const FieldValue& value) {
  std::string text;
  switch (value.kind) {
    case FieldValue::Kind::kText:
      text = "t";
      text += Escape(value.text);
      break;
    case FieldValue::Kind::kMoney:
      text = "m";
      text += std::to_string(value.money.TenThousandths());
      break;
    case FieldValue::Kind::kDateTime:
      text = "d";
      text += DoubleText(value.date_time);
      break;
  }
  return text;
}

std::string MoneyText(Money m) { return std::to_string(m.TenThousandths()); }

// One line split at its blanks, read word by word with checks.
class Words {
 public:
  // istringstream splits at any run of whitespace, which escaped words never contain; the whole
  // line is kept only for Bad's message.
  explicit Words(const std::string& line) : line_(line) {
    std::istringstream in(line);
    std::string word;
    while (in >> word) words_.push_back(word);
  }
  size_t Size() const { return words_.size(); }
  const std::string& At(size_t i) const {
    if (i >= words_.size()) Bad();
    return words_[i];
  }
  int64_t Integer(size_t i) const { return IntegerOf(At(i)); }
  // from_chars must consume the whole text: "12x", "", "+5" and numbers beyond int64 all call Bad.
  int64_t IntegerOf(const std::string& text) const {
    int64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size()) Bad();
    return v;
  }
  Money MoneyAt(size_t i) const { return Money::FromTenThousandths(Integer(i)); }
  // strtod must consume every character; the empty text is refused separately because strtod
  // leaves end on its terminating '\0', which would pass the second test.
  double Real(const std::string& text) const {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') Bad();
    return v;
  }
  [[noreturn]] void Bad() const { throw std::runtime_error("linha inválida no diário: '" + line_ + "'"); }

 private:
  std::string line_;
  std::vector<std::string> words_;
};

// The first character picks the kind and the rest is the value: "m12500" is 12500 ten-thousandths,
// "t%" the empty text; an empty word or another letter calls Bad.
FieldValue ParseValue(const Words& words, const std::string& text) {
  if (text.empty()) words.Bad();
  const std::string rest = text.substr(1);
  switch (text[0]) {
    case 't':
      return FieldValue::Text(Unescape(rest));
    case 'm':
      return FieldValue::Of(Money::FromTenThousandths(words.IntegerOf(rest)));
    case 'd':
      return FieldValue::DateTime(words.Real(rest));
    default:
      words.Bad();
  }
}

// Per sale the venda line comes first, then its registro lines, then its baixa lines, which is the
// order ParseLine needs since it attaches registro and baixa to the last venda read. A record with
// no fields is a bare "registro" line.
void WriteBatch(std::ostringstream& out, const TransferBatch& lote) {
  out << "lote " << static_cast<int>(lote.stage) << ' ' << lote.pedido_antes << ' ' << lote.pedido_depois << ' '
      << lote.registros_antes << '\n';
  for (const PlannedSale& sale : lote.sales) {
    out << "venda " << sale.nota << ' ' << sale.pedido << '\n';
    for (const PlannedRecord& record : sale.records) {
      out << "registro";
      for (const auto& [name, value] : record) out << ' ' << Escape(name) << '=' << ValueText(value);
      out << '\n';
    }
    for (const auto& [codigo, quant] : sale.baixas) out << "baixa " << Escape(codigo) << ' ' << MoneyText(quant) << '\n';
  }
}

// State is built line by line: a second lote line is refused, venda needs a lote before it, and
// registro and baixa need a venda; pendente and emcurso lines stand alone.
void ParseLine(const Words& w, RunState& state) {
  const std::string& kind = w.At(0);
  if (kind == "lote") {
    if (state.lote) w.Bad();
    TransferBatch lote;
    const int64_t stage = w.Integer(1);
    if (stage < 1 || stage > 3 || w.Size() != 5) w.Bad();
    lote.stage = static_cast<TransferBatch::Stage>(stage);
    lote.pedido_antes = static_cast<int>(w.Integer(2));
    lote.pedido_depois = static_cast<int>(w.Integer(3));
    lote.registros_antes = static_cast<int>(w.Integer(4));
    state.lote = lote;
  } else if (kind == "venda") {
    if (!state.lote || w.Size() != 3) w.Bad();
    state.lote->sales.push_back(PlannedSale{static_cast<int>(w.Integer(1)), static_cast<int>(w.Integer(2)), {}, {}});
  } else if (kind == "registro") {
    if (!state.lote || state.lote->sales.empty()) w.Bad();
    PlannedRecord record;
    for (size_t i = 1; i < w.Size(); ++i) {
      const std::string& pair = w.At(i);
      // The split is at the first '=', which cannot be inside the name because Escape writes '='
      // as %3D.
      const size_t eq = pair.find('=');
      if (eq == std::string::npos) w.Bad();
      record.emplace_back(Unescape(pair.substr(0, eq)), ParseValue(w, pair.substr(eq + 1)));
    }
    state.lote->sales.back().records.push_back(record);
  } else if (kind == "baixa") {
    if (!state.lote || state.lote->sales.empty() || w.Size() != 3) w.Bad();
    state.lote->sales.back().baixas.emplace_back(Unescape(w.At(1)), w.MoneyAt(2));
  } else if (kind == "pendente") {
    Item item{Unescape(w.At(1)), w.MoneyAt(2)};
    for (size_t i = 3; i < w.Size(); ++i) {
      const std::string& pair = w.At(i);
      const size_t colon = pair.find(':');
      if (colon == std::string::npos) w.Bad();
      item.aplicado[static_cast<int>(w.IntegerOf(pair.substr(0, colon)))] =
          Money::FromTenThousandths(w.IntegerOf(pair.substr(colon + 1)));
    }
    state.listaBaixa.push_back(item);
  } else if (kind == "emcurso") {
    if (w.Size() != 6) w.Bad();
    state.baixasEmCurso.push_back(
        WriteDownIntent{Unescape(w.At(1)), static_cast<int>(w.Integer(2)), w.MoneyAt(3), w.MoneyAt(4), w.MoneyAt(5)});
  } else {
    w.Bad();
  }
}

}  // namespace

// A leading dash, then each nota followed by a dash: notas 12 and 15 give "-12-15-", no sales give
// "-".
std::string TransferBatch::ListaNotas() const {
  std::string lista = "-";
  for (const PlannedSale& sale : sales) lista += std::to_string(sale.nota) + "-";
  return lista;
}

std::string JournalPath(const std::string& data_directory) { return data_directory + "/" + kJournalName; }

std::string JournalText(const RunState& state) {
  std::ostringstream out;
  out << kHeaderLine << '\n';
  if (state.lote) WriteBatch(out, *state.lote);
  for (const Item& item : state.listaBaixa) {
    out << "pendente " << Escape(item.codigo) << ' ' << MoneyText(item.quantidade);
    for (const auto& [recno, applied] : item.aplicado) out << ' ' << recno << ':' << MoneyText(applied);
    out << '\n';
  }
  for (const WriteDownIntent& e : state.baixasEmCurso) {
    out << "emcurso " << Escape(e.codigo) << ' ' << e.recno << ' ' << MoneyText(e.antes) << ' '
        << MoneyText(e.depois) << ' ' << MoneyText(e.aplicado) << '\n';
  }
  out << kEndLine << '\n';
  return out.str();
}

// Lines go into a separate RunState and are moved into state only after the end line is seen, so a
// refused text leaves state's three fields as they were. A blank line has no first word and is
// refused by ParseLine; the newline after the end line yields no further line.
void ParseJournal(const std::string& text, RunState& state) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeaderLine)
    throw std::runtime_error("diário sem cabeçalho: '" + line + "'");
  RunState read;
  bool ended = false;
  while (std::getline(in, line)) {
    if (ended) throw std::runtime_error("linha após o fim do diário: '" + line + "'");
    if (line == kEndLine) {
      ended = true;
      continue;
    }
    ParseLine(Words(line), read);
  }
  if (!ended) throw std::runtime_error("diário incompleto");
  state.lote = std::move(read.lote);
  state.listaBaixa = std::move(read.listaBaixa);
  state.baixasEmCurso = std::move(read.baixasEmCurso);
}

namespace {

bool NothingPending(const RunState& state) {
  return !state.lote && state.listaBaixa.empty() && state.baixasEmCurso.empty();
}

}  // namespace

void TransferJournal::SetPath(const std::string& path) { log_ = std::make_unique<JournalLog>(path); }

// With nothing pending the file is removed rather than written, so an empty state leaves no
// journal behind.
void TransferJournal::Save(const RunState& state) {
  if (!log_) throw std::logic_error("transfer journal saved before its path was set");
  if (NothingPending(state)) {
    log_->Remove();
    return;
  }
  log_->Write(JournalText(state));
}

void SaveJournal(const std::string& path, const RunState& state) {
  TransferJournal journal;
  journal.SetPath(path);
  journal.Save(state);
}

// Returns false, leaving state as it was, when ReadWholeFile fails; otherwise the last log entry,
// or the whole content, is parsed, and a parse failure throws.
bool LoadJournal(const std::string& path, RunState& state) {
  std::string content;
  if (!ReadWholeFile(path, content)) return false;
  std::string text;
  // A file of an earlier version holds the text alone.
  if (!LastJournalEntry(content, text)) text = std::move(content);
  ParseJournal(text, state);
  return true;
}

}  // namespace veltrix
