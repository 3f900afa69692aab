// Prepended to the module's factory (createSphere). The module's binary,
// sphere.wasm, is instantiated through Module.instantiateWasm, and its bytes
// are kept as Module.wasmBytes: a failure report counts its position from the
// start of their code section. The page fetches the binary and compiles it
// while it streams, once for every run, and passes both; under node they are
// read here from the file beside sphere.js.
if (!Module['instantiateWasm'] && typeof process == 'object' && typeof require == 'function') {
  Module['instantiateWasm'] = function (imports, receive) {
    var bytes = require('fs').readFileSync(require('path').join(__dirname, 'sphere.wasm'));
    var compiled = new WebAssembly.Module(bytes);
    Module['wasmBytes'] = new Uint8Array(bytes);
    receive(new WebAssembly.Instance(compiled, imports), compiled);
    return {};
  };
}
