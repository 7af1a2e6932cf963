// A filled warning triangle with the exclamation mark cut out, drawn in the text colour.
export function WarningTriangleIcon(props: { size: number; class?: string }) {
  return (
    <svg
      class={props.class}
      width={props.size}
      height={props.size}
      viewBox="0 0 24 24"
      fill="currentColor"
      aria-hidden="true"
    >
      <path fill-rule="evenodd" d="M12 2.5 23 21.5H1ZM11 9v6h2V9ZM11 17v2h2v-2Z" />
    </svg>
  );
}
