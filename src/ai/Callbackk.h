#pragma once

// One operation that the engine may call back into the user interface: the
// computer's movement invokes it when one of its moves has set up a reaction
// fire, and expects every pending fire resolved when it returns.
class Callbackk
{
  public:
    virtual ~Callbackk() = default;
    // `range` asks for a range of hexes to be shown (0 for none); `centre` for
    // the view to be centred on the fire.
    virtual void Invoke(int range, bool centre) = 0;
};

// A callback bound to one object's member operation.
template <class T> class ClassCallbackk : public Callbackk
{
  public:
    using Operation = void (T::*)(int, bool);
    ClassCallbackk(T* object, Operation operation) : _object(object), _operation(operation) {}
    void Invoke(int range, bool centre) override { (_object->*_operation)(range, centre); }

  private:
    T* _object;
    Operation _operation;
};
