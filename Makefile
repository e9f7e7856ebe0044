# Ramelo: two commands do all the set-up on a fresh Debian 12 machine.
#   make run   installs what is missing, builds, starts the program
#   make test  the same, then the format check, every test (normal, ASan/UBSan and TSan builds)
#              and the arm64 compile check
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
# ccache, where the machine has it, shares compiled objects between build folders and checkouts.
CMAKE_GEN  += $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: all setup build run test check-format check-arm64 test-asan asan tsan bench fuzz install package format clean

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja: CMakeLists.txt | setup
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/app/ramelo

test: build
	bash scripts/check-format.sh
	bash scripts/run-tests.sh $(BUILD)
	$(MAKE) --no-print-directory check-arm64
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory tsan

# Every tracked C++ source formatted as .clang-format says; make format mends what is not.
check-format: setup
	bash scripts/check-format.sh

# The portable layers (raster, export, settings, render) compiled for arm64 at the scalar level:
# a compile check with the cross compiler, nothing linked (scripts/check-arm64.sh says why).
check-arm64: setup
	JOBS=$(JOBS) bash scripts/check-arm64.sh

asan: setup
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DRAMELO_SANITIZE=ON -DRAMELO_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test-asan: asan
	RAMELO_SANITIZED=1 bash scripts/run-tests.sh $(ASAN_BUILD)

# The drawing tests (the rasteriser's two threads) under ThreadSanitizer; only that test
# program is built in this configuration.
TSAN_BUILD ?= build-tsan
tsan: setup
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAMELO_TSAN=ON -DRAMELO_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target ramelo_raster_tests
	TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
	  QT_QPA_PLATFORM=offscreen ./$(TSAN_BUILD)/tests/raster/ramelo_raster_tests

bench: build
	./$(BUILD)/bench/ramelo_bench

# Fuzzes with libFuzzer (clang), each target for FUZZ_SECONDS: settings_fuzz, the settings
# file's reader, editor and value parsers; params_fuzz, a drawing pass over every parameter and
# small picture sizes, where a pass over a second counts as a finding. New inputs collect in
# $(FUZZ_BUILD)/settings-corpus and params-corpus, findings in $(FUZZ_BUILD).
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?= settings_fuzz params_fuzz
fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-Wno-unknown-warning-option \
	  -DRAMELO_FUZZ=ON -DRAMELO_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	mkdir -p $(FUZZ_BUILD)/settings-corpus $(FUZZ_BUILD)/params-corpus
	$(if $(filter settings_fuzz,$(FUZZ_TARGETS)), \
	  ./$(FUZZ_BUILD)/tests/settings/settings_fuzz -max_total_time=$(FUZZ_SECONDS) \
	  -dict=tests/settings/fuzz.dict -artifact_prefix=$(FUZZ_BUILD)/ \
	  $(FUZZ_BUILD)/settings-corpus tests/settings/fuzz_corpus)
	$(if $(filter params_fuzz,$(FUZZ_TARGETS)), \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  ./$(FUZZ_BUILD)/tests/tree/params_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=1 \
	  -max_len=256 -artifact_prefix=$(FUZZ_BUILD)/params- \
	  $(FUZZ_BUILD)/params-corpus tests/tree/params_fuzz_corpus)

# Installs both programs, the desktop entry, the icons, the AppStream metadata and the manual
# pages under PREFIX (DESTDIR, when given, is put before it: a staged installation).
PREFIX ?= /usr/local
install: setup
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# The Debian package, from a Release build of its own (no tests, no benchmarks) for the prefix
# /usr: $(PACKAGE_BUILD)/ramelo_VERSION_ARCH.deb.
PACKAGE_BUILD ?= build-package
package: setup
	cmake -S . -B $(PACKAGE_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DRAMELO_PACKAGING=ON -DRAMELO_TESTS=OFF -DRAMELO_BENCH=OFF
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls -l $(PACKAGE_BUILD)/*.deb

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(PACKAGE_BUILD) $(TSAN_BUILD)
