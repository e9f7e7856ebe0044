# Ramelo: two commands do all the set-up on a fresh Debian 12 machine.
#   make run   installs what is missing, builds, starts the program
#   make test  the same, then every test (normal build and ASan/UBSan build)
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
# ccache, where the machine has it, shares compiled objects between build folders and checkouts.
CMAKE_GEN  += $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: all setup build run test test-asan asan bench fuzz format clean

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
	bash scripts/run-tests.sh $(BUILD)
	$(MAKE) --no-print-directory test-asan

asan: setup
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DRAMELO_SANITIZE=ON -DRAMELO_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test-asan: asan
	RAMELO_SANITIZED=1 bash scripts/run-tests.sh $(ASAN_BUILD)

bench: build
	./$(BUILD)/bench/ramelo_bench

# Fuzzes the settings file's reader, editor and value parsers with libFuzzer (clang) for
# FUZZ_SECONDS; new inputs collect in $(FUZZ_BUILD)/settings-corpus, crashes in $(FUZZ_BUILD).
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 600
fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-Wno-unknown-warning-option \
	  -DRAMELO_FUZZ=ON -DRAMELO_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target settings_fuzz
	mkdir -p $(FUZZ_BUILD)/settings-corpus
	./$(FUZZ_BUILD)/tests/settings/settings_fuzz -max_total_time=$(FUZZ_SECONDS) \
	  -dict=tests/settings/fuzz.dict -artifact_prefix=$(FUZZ_BUILD)/ \
	  $(FUZZ_BUILD)/settings-corpus tests/settings/fuzz_corpus

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
