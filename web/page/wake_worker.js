// A timer for the page's loop while the tab is in the background, where the browser lets the
// page's own timers fire only about once a second: a worker's timers keep their time. A
// message of N ms asks for a wake-up after N ms; a negative one cancels it.
let timer = 0;
onmessage = ({ data }) => {
  clearTimeout(timer);
  if (data >= 0) timer = setTimeout(() => postMessage(null), data);
};
