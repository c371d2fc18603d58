# HTTP responses (headers, chunked bodies, redirects) through libcurl and our handling to the
# event's map, from a server on 127.0.0.1, under libFuzzer; seeds are responses written by
# tools/fuzzseeds.
zv_add_fuzz(fuzz_http_responses 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Http_Responses_fuzz.cpp MADE_SEEDS)
