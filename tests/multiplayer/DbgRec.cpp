/*
 * Runs a seeded self-play of the demo battle with a Spy observer that passes each hook on to a
 * BattleRecorder. Before forwarding, it prints to stderr whenever the state text of hex 11,12 has
 * changed, naming the hook or phase end that first saw it. The phase counter, raised after each
 * phase, tags every print.
 */
#include "RecordedPlay.h"
#include "ProtocolSupport.h"
struct Spy : AIStepHooks {
  BattleRecorder* r; Control* e; std::string last; int phase=0;
  // Only a difference from the text last printed is reported, and last is then updated, so each
  // change of the hex shows once.
  void W(const char* k){ std::string now=HexState(*e,{11,12},false); if(now!=last){fprintf(stderr,"phase %d changed before/at %s: %s\n",phase,k,now.c_str()); last=now;} }
  // A hex list holding 11,12 is printed too, so a change can be matched to the hexes reported with
  // it.
  void HexesChanged(const List<HexCoor>& h) override { std::string l; for(auto x:h) l+=std::to_string(x.column)+","+std::to_string(x.row)+" "; if(l.find("11,12")!=std::string::npos) fprintf(stderr,"hexes %s\n",l.c_str()); W("hexes"); r->HexesChanged(h); }
  void MineReport(HexCoor h) override { r->MineReport(h); }
  void Announced(int k, HexCoor a, HexCoor t) override { W("announce"); r->Announced(k,a,t); }
  void Changed() override { W("changed"); r->Changed(); }
  void ShowText(int s, const TextString& t) override { W("showtext"); r->ShowText(s,t); }
  void FireReport(const TextString& a, const TextString& b, HexCoor f, HexCoor t) override { W("reaction"); r->FireReport(a,b,f,t);}
  void PhaseStarted(const TextString& a, const List<HexCoor>& h, const List<Units::Arrival>& ar, const List<int32_t>& re) override { W("phase"); r->PhaseStarted(a,h,ar,re);} 
};
TEST_F(DemoTest, Dbg) {
  Control e; SelfPlayOptions o; o.seed=1; o.checks=false; SelfPlay play(e,o);
  // The recorder writes through a sender in record mode into an in-memory log, so Spy's forwarding
  // keeps the recording as it would be without the spy.
  ModeState st; st.mode=kModeRecord; MemoryLog log; MessageSender snd(st,e,log); BattleRecorder rec(snd); Spy spy; spy.r=&rec; spy.e=&e;
  std::istringstream in(DemoScenarioText()); ASSERT_TRUE(play.Start(in)); play.SetObserver(&spy);
  // Runs after each phase, so a change found here happened inside a phase without passing through
  // any hook above.
  play.SetAfterPhase([&]{ ++spy.phase; spy.W("phaseend"); });
  play.Play();
}
