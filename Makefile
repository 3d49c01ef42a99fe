# The commands of the README. `make build` only builds; `make test` first installs what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: build run test sanitize deps clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/pictures && ../quiet-rain

deps:
	bash tools/install-deps.sh

test:
	$(MAKE) deps
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize:
	$(MAKE) deps
	$(MAKE) build BUILD=build-sanitize CMAKE_ARGS=-DQUIET_RAIN_SANITIZE=ON
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-sanitize build-fuzz
