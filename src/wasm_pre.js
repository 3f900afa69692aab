// Prepended to the module's factory (createSphere). The module's binary,
// sphere.wasm, is instantiated through Module.instantiateWasm, and its bytes
// are kept as Module.wasmBytes: a failure report counts its position from the
// start of their code section. The page fetches the binary and compiles it
// while it streams, once for every run, and passes both; under node they are
// read here from the file beside sphere.js.
if (!Module['instantiateWasm'] && typeof process == 'object' && typeof require == 'function') {
  Module['instantiateWasm'] = function (imports, receive) {
    var bytes = new Uint8Array(require('fs').readFileSync(require('path').join(__dirname, 'sphere.wasm')));
    Module['wasmBytes'] = bytes;
    // Asynchronous, as the hook's callers of every version expect when it
    // gives back no exports.
    WebAssembly.instantiate(bytes, imports).then(function (result) {
      receive(result.instance, result.module);
    });
    return {};
  };
}
