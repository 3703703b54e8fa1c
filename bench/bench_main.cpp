// The main() of every benchmark program: Google Benchmark's own, with two
// rules added. A benchmark that stopped with an error, reports no counter, or
// reports a counter of 0 measured nothing: the program says which and why on
// standard error and exits 1 at once (the library itself may crash on a
// family of runs that all failed). A program that ran no benchmark (a
// --benchmark_filter that matches none) measured nothing either: it says so
// and exits 1. Timings never make it fail.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Run = benchmark::BenchmarkReporter::Run;

// Google Benchmark 1.7 marks a failed run with `error_occurred`; from 1.8 on
// `skipped` says it (and SkipWithMessage is a failure here too: a benchmark
// that skips measured nothing).
template <class Report>
bool RunFailed(const Report& run) {
  if constexpr (requires { run.skipped; }) {
    return run.skipped != decltype(run.skipped){};
  } else {
    return run.error_occurred;
  }
}

template <class Report>
std::string RunMessage(const Report& run) {
  if constexpr (requires { run.skip_message; }) {
    return run.skip_message;
  } else {
    return run.error_message;
  }
}

// Why `run` measured nothing; empty when it measured.
std::string Fault(const Run& run) {
  if (RunFailed(run)) return RunMessage(run);
  if (run.counters.empty()) return "no counter of the work done";
  for (const auto& [counter, value] : run.counters) {
    if (value.value == 0) return counter + " is 0";
  }
  return {};
}

// The display the library's own main would make for --benchmark_format:
// json, or the console (in colour on a terminal) for anything else (the
// library's CSV display is on its way out). Read before the library takes
// its flags away.
std::unique_ptr<benchmark::BenchmarkReporter> DisplayFor(int argc, char** argv) {
  std::string_view format = "console";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--benchmark_format=")) format = argument.substr(19);
  }
  if (format == "json") return std::make_unique<benchmark::JSONReporter>();
  return std::make_unique<benchmark::ConsoleReporter>(isatty(STDOUT_FILENO)
                                                          ? benchmark::ConsoleReporter::OO_Color
                                                          : benchmark::ConsoleReporter::OO_None);
}

// Passes every report on to the display, counts the runs, and ends the
// program at the first run that measured nothing.
class CheckingReporter : public benchmark::BenchmarkReporter {
 public:
  CheckingReporter(std::unique_ptr<BenchmarkReporter> display, const char* program)
      : display_(std::move(display)), program_(program) {}

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

  void ReportRuns(const std::vector<Run>& runs) override {
    display_->ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      ++runs_;
      const std::string fault = Fault(run);
      if (fault.empty()) continue;
      std::fflush(stdout);
      std::fprintf(stderr, "%s: %s measured nothing: %s\n", program_, run.benchmark_name().c_str(),
                   fault.c_str());
      std::exit(1);
    }
  }

  void Finalize() override { display_->Finalize(); }

  // The runs reported so far, each one that measured its work.
  std::size_t Runs() const { return runs_; }

 private:
  std::unique_ptr<BenchmarkReporter> display_;
  const char* program_;
  std::size_t runs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<benchmark::BenchmarkReporter> display = DisplayFor(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  CheckingReporter reporter(std::move(display), argv[0]);
  const std::size_t matched = benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string filter = benchmark::GetBenchmarkFilter();
  benchmark::Shutdown();
  // The library runs every benchmark it matched unless it only lists their
  // names (--benchmark_list_tests); so no run is a failure only when it also
  // matched none.
  if (reporter.Runs() == 0 && matched == 0) {
    std::fprintf(stderr, "%s: ran no benchmark (none matches --benchmark_filter=%s)\n", argv[0],
                 filter.c_str());
    return 1;
  }
  return 0;
}
