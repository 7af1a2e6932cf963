// The document the build makes (tools/acknowledgements_plugin.ts).
declare module "virtual:acknowledgements" {
  const document: string;
  export default document;
}
