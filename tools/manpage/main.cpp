// Writes tunelet's manual page from a template, at build time:
//   tunelet-manpage --template tunelet.6.in --readme README.md --version V --out tunelet.6
// The synopsis, the options and the exit statuses come from the program's own --help text, and the script
// commands from the README's command table, so the page says what they say. A template line that is only
// @SYNOPSIS@, @RUNNING@, @OPTIONS@, @COMMANDS@ or @EXIT_STATUS@ is replaced by that section; @VERSION@ anywhere.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/app_main.hpp"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read '" + path + "'");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trim(std::string_view s) {
  const auto begin = s.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return std::string(s.substr(begin, s.find_last_not_of(' ') - begin + 1));
}

size_t Indent(const std::string& line) {
  const auto n = line.find_first_not_of(' ');
  return n == std::string::npos ? line.size() : n;
}

// Text for roff: a backslash printed as one, and a dash that starts a word (an option, '-' for standard input) a
// minus, as a reader would type it. `literal` makes every dash a minus: option and command names.
std::string Roff(std::string_view text, bool literal = false) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' &&
               (literal || i == 0 || std::string_view(" [('\"|-=").find(text[i - 1]) != std::string_view::npos)) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// A text line for the page: one that would start with a request's dot or quote is kept as text.
std::string TextLine(const std::string& roff) {
  if (!roff.empty() && (roff[0] == '.' || roff[0] == '\'')) return "\\&" + roff;
  return roff;
}

// "--size WxH" as the option in bold and its value in italics.
std::string OptionTerm(const std::string& term) {
  const auto space = term.find(' ');
  if (space == std::string::npos) return "\\fB" + Roff(term, true) + "\\fR";
  return "\\fB" + Roff(term.substr(0, space), true) + "\\fR \\fI" + Roff(term.substr(space + 1)) + "\\fR";
}

struct Item {
  std::string term;
  std::string text;
};

// Lines of the form "  TERM   text", wrapped onto lines indented deeper, as the --help text lists options and
// exit statuses. Stops at the first line that is neither.
std::vector<Item> Items(const std::vector<std::string>& lines, size_t& i) {
  std::vector<Item> items;
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t indent = Indent(line);
    if (indent == line.size() || indent == 0) break;
    const auto gap = line.find("  ", indent);
    if (indent <= 2 && gap != std::string::npos) {
      items.push_back({line.substr(indent, gap - indent), Trim(line.substr(gap))});
    } else if (indent > 2 && !items.empty()) {
      items.back().text += " " + Trim(line);
    } else {
      break;
    }
  }
  return items;
}

// The lines up to the next blank one (or to `stop`), as one paragraph of text.
std::string Paragraph(const std::vector<std::string>& lines, size_t& i, std::string_view stop = {}) {
  std::string text;
  for (; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
    if (!stop.empty() && lines[i].rfind(stop, 0) == 0) break;
    text += (text.empty() ? "" : "\n") + TextLine(Roff(Trim(lines[i])));
  }
  return text;
}

size_t Find(const std::vector<std::string>& lines, std::string_view start, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return i;
  throw std::runtime_error("the --help text has no line starting '" + std::string(start) + "'");
}

// The --help text's sections, as roff.
std::map<std::string, std::string> HelpSections(const std::string& usage) {
  const std::vector<std::string> lines = Lines(usage);
  std::map<std::string, std::string> out;

  // "Usage: tunelet ..." and "       tunelet ..." start a form; a deeper line goes on with it.
  std::vector<std::string> forms;
  size_t i = 0;
  for (; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
    std::string line = Trim(lines[i]);
    if (line.rfind("Usage: ", 0) == 0) line = line.substr(7);
    if (line.rfind("tunelet ", 0) == 0) {
      forms.push_back(line.substr(8));
    } else if (line.rfind("All take ", 0) == 0) {
      break;
    } else if (!forms.empty()) {
      forms.back() += " " + line;
    }
  }
  if (forms.empty()) throw std::runtime_error("the --help text has no usage line");
  std::string synopsis;
  for (const std::string& form : forms) synopsis += ".B tunelet\n" + TextLine(Roff(form)) + "\n.br\n";
  synopsis += Paragraph(lines, i);
  out["SYNOPSIS"] = synopsis;

  while (i < lines.size() && Trim(lines[i]).empty()) ++i;
  out["RUNNING"] = Paragraph(lines, i);

  i = Find(lines, "  --", i);
  std::string options;
  for (const Item& item : Items(lines, i))
    options += ".TP\n" + OptionTerm(item.term) + "\n" + TextLine(Roff(item.text)) + "\n";
  options += ".PP\n" + Paragraph(lines, i, "Script:");
  out["OPTIONS"] = options;

  i = Find(lines, "Exit status:", i) + 1;
  std::string status;
  for (const Item& item : Items(lines, i))
    status += ".TP\n.B " + Roff(item.term) + "\n" + TextLine(Roff(item.text)) + "\n";
  out["EXIT_STATUS"] = status;
  return out;
}

// A markdown table cell as roff: `code` in bold, "\|" a bar.
std::string Cell(std::string_view cell) {
  std::string out;
  bool code = false;
  std::string run;
  const auto flush = [&] {
    out += code ? "\\fB" + Roff(run, true) + "\\fR" : Roff(run);
    run.clear();
  };
  for (size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '\\' && i + 1 < cell.size() && cell[i + 1] == '|') {
      run += '|';
      ++i;
    } else if (cell[i] == '`') {
      flush();
      code = !code;
    } else {
      run += cell[i];
    }
  }
  flush();
  return TextLine(Trim(out));
}

// The cells of a "| a | b |" row; an escaped bar stays in its cell.
std::vector<std::string> Row(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
      cell += "\\|";
      ++i;
    } else if (line[i] == '|') {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// The README's "| command | meaning |" table, one tagged paragraph a row.
std::string Commands(const std::string& readme) {
  const std::vector<std::string> lines = Lines(readme);
  std::string out;
  size_t i = 0;
  while (i < lines.size() && lines[i].rfind("| command | meaning |", 0) != 0) ++i;
  if (i == lines.size()) throw std::runtime_error("the README has no '| command | meaning |' table");
  for (i += 2; i < lines.size() && lines[i].rfind("|", 0) == 0; ++i) {
    const std::vector<std::string> cells = Row(lines[i]);
    if (cells.size() != 2) throw std::runtime_error("the README's command table has a row of other than two cells");
    out += ".TP\n" + Cell(cells[0]) + "\n" + Cell(cells[1]) + "\n";
  }
  if (out.empty()) throw std::runtime_error("the README's command table is empty");
  return out;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  if (argc != 9 || !args.count("--template") || !args.count("--readme") || !args.count("--version") ||
      !args.count("--out")) {
    std::cerr << "usage: tunelet-manpage --template FILE --readme FILE --version V --out FILE\n";
    return 2;
  }
  try {
    std::map<std::string, std::string> sections = HelpSections(Quillmark::Tunelet::Cli::Usage());
    sections["COMMANDS"] = Commands(ReadFile(args["--readme"]));
    std::string page;
    for (const std::string& line : Lines(ReadFile(args["--template"]))) {
      const bool whole = line.size() > 2 && line.front() == '@' && line.back() == '@';
      if (whole && sections.count(line.substr(1, line.size() - 2))) {
        page += sections[line.substr(1, line.size() - 2)];
        if (page.back() != '\n') page += '\n';
      } else if (whole) {
        throw std::runtime_error("the template names no section " + line);
      } else {
        page += ReplaceAll(line, "@VERSION@", args["--version"]) + "\n";
      }
    }
    // Written whole under a temporary name, so a failed run never leaves half a page looking current.
    const std::string temporary = args["--out"] + ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary);
      out << page;
      if (!out.flush()) throw std::runtime_error("cannot write '" + temporary + "'");
    }
    if (std::rename(temporary.c_str(), args["--out"].c_str()) != 0)
      throw std::runtime_error("cannot write '" + args["--out"] + "'");
  } catch (const std::exception& e) {
    std::cerr << "tunelet-manpage: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
