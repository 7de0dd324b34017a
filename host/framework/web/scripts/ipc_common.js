// Shared by the window's and the test bridge's page scripts: turns one call into the message
// the host reads ({cmd, args} or {cmd, bytes} for a raw byte payload).
const __mbEncodeCall = (cmd, args) => {
  let bytes = null;
  if (args instanceof ArrayBuffer) bytes = new Uint8Array(args);
  else if (ArrayBuffer.isView(args)) bytes = new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
  if (!bytes) return JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return JSON.stringify({ cmd: String(cmd), bytes: btoa(binary) });
};
const __mbDecodeAnswer = (text) => {
  const answer = JSON.parse(text);
  if (Object.prototype.hasOwnProperty.call(answer, 'err')) throw answer.err;
  return answer.ok === undefined ? null : answer.ok;
};
const __mbInstallIpc = (invoke) => {
  Object.defineProperty(window, '__MIRABOU_IPC__', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
  });
};
